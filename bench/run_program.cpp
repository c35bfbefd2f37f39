// Runs the program once as a person at a pipe or at a terminal would, and
// reports how long each part took and what it cost:
//
//   run_program --answers=TEXT [--hold-last] [--pty=COLUMNSxROWS [--cell=WxH]]
//               [--reply=TEXT] [--steady-after=SECONDS] [--timeout=SECONDS]
//               -- PROGRAM [ARGS...]
//
// TEXT (with \n, \r, \e and \\ for a line end, a carriage return, an escape
// and a backslash) is typed on the program's standard input. With
// --hold-last its last character is held back until the program has asked
// the mode question, so that the time from that answer on can be told apart.
//
// With --pty the program's standard input and output are a terminal of that
// many cells (each W x H pixels, 10 x 20 unless given, as the terminal's
// window size reports), and this program is the terminal: it types the
// answers one key at a time once the first question is shown, reads all
// the program writes, and answers the first Device Attributes request
// (ESC [ c) with the --reply text, as a terminal answers its queries.
//
// The report is one `name=value` line each:
//
//   first_output_ms     start to the first byte on standard output
//   first_prompt_ms     start to the first question of the dialogue
//   answer_to_exit_ms   the held-back answer to the end of the program
//   answer_cpu_ms       user + system time from the held-back answer to the end
//   answer_cpu_percent  that over answer_to_exit_ms
//   answer_output_bytes bytes written from the held-back answer to the end
//   output_bytes        bytes written in all
//   steady_ms, steady_cpu_percent, steady_output_bytes
//                       with --steady-after, the same from that long after the
//                       held-back answer to the end: the first picture left out
//   wall_ms, user_ms, sys_ms, cpu_percent, max_rss_kb, exit_code
//
// A program still running after the timeout (600 s unless given) is killed;
// its exit code is then 128 + SIGKILL and `timed_out=1` is reported.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <pty.h>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view FIRST_PROMPT = "Enter step rate";
constexpr std::string_view MODE_PROMPT = "Which mode";
constexpr std::string_view DEVICE_ATTRIBUTES = "\x1b[c";
// Between two keys typed at the terminal: the program sees them one by one,
// as a person's.
constexpr auto KEY_GAP = std::chrono::milliseconds(20);

std::string unescape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        switch (text[++i]) {
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 'e':
            out += '\x1b';
            break;
        case '\\':
            out += '\\';
            break;
        default:
            out += '\\';
            out += text[i];
            break;
        }
    }
    return out;
}

double ms_between(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

double ms_of(const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
}

// The processor time the whole process `pid` (every thread) has used so far.
double cpu_ms_of(pid_t pid) {
    clockid_t clock{};
    timespec t{};
    if (::clock_getcpuclockid(pid, &clock) != 0 || ::clock_gettime(clock, &t) != 0) return -1;
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// "AxB" as two positive numbers.
bool pair_of(std::string_view text, int& a, int& b) {
    return std::sscanf(std::string(text).c_str(), "%dx%d", &a, &b) == 2 && a > 0 && b > 0 &&
           a < 10000 && b < 10000;
}

// Writes what the descriptor takes now; the rest stays in `pending`.
bool write_some(int fd, std::string& pending) {
    while (!pending.empty()) {
        const ssize_t n = ::write(fd, pending.data(), pending.size());
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
        if (n < 0) return false;
        pending.erase(0, static_cast<std::size_t>(n));
    }
    return true;
}

int usage() {
    std::fputs("usage: run_program --answers=TEXT [--hold-last] [--pty=COLUMNSxROWS [--cell=WxH]]\n"
               "                   [--reply=TEXT] [--steady-after=SECONDS] [--timeout=SECONDS]\n"
               "                   -- PROGRAM [ARGS...]\n",
               stderr);
    return 2;
}

struct Options {
    std::string answers;
    bool hold_last = false;
    bool pty = false;
    winsize size{};
    int cell_width = 10;
    int cell_height = 20;
    std::string reply;
    double timeout_s = 600;
    double steady_after_s = -1;
    char** program = nullptr;
};

std::optional<Options> parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        int x = 0;
        int y = 0;
        if (a.rfind("--answers=", 0) == 0) {
            o.answers = unescape(a.substr(10));
        } else if (a == "--hold-last") {
            o.hold_last = true;
        } else if (a.rfind("--pty=", 0) == 0 && pair_of(a.substr(6), x, y)) {
            o.pty = true;
            o.size.ws_col = static_cast<unsigned short>(x);
            o.size.ws_row = static_cast<unsigned short>(y);
        } else if (a.rfind("--cell=", 0) == 0 && pair_of(a.substr(7), x, y)) {
            o.cell_width = x;
            o.cell_height = y;
        } else if (a.rfind("--reply=", 0) == 0) {
            o.reply = unescape(a.substr(8));
        } else if (a.rfind("--steady-after=", 0) == 0) {
            o.steady_after_s = std::atof(argv[i] + 15);
            if (o.steady_after_s < 0) return std::nullopt;
        } else if (a.rfind("--timeout=", 0) == 0) {
            o.timeout_s = std::atof(argv[i] + 10);
            if (o.timeout_s <= 0) return std::nullopt;
        } else if (a == "--") {
            if (i + 1 >= argc) return std::nullopt;
            o.program = argv + i + 1;
            break;
        } else {
            return std::nullopt;
        }
    }
    if (o.program == nullptr || (o.hold_last && o.answers.empty())) return std::nullopt;
    o.size.ws_xpixel = static_cast<unsigned short>(o.size.ws_col * o.cell_width);
    o.size.ws_ypixel = static_cast<unsigned short>(o.size.ws_row * o.cell_height);
    return o;
}

} // namespace

int main(int argc, char** argv) {
    const std::optional<Options> parsed = parse(argc, argv);
    if (!parsed) return usage();
    const Options& o = *parsed;

    // in_fd is typed into, out_fd read from: the two ends of two pipes, or
    // both the terminal's master side.
    int in_fd = -1;
    int out_fd = -1;
    int child_in = -1;
    int child_out = -1;
    if (o.pty) {
        winsize size = o.size;
        if (::openpty(&in_fd, &child_in, nullptr, nullptr, &size) != 0) {
            std::perror("openpty");
            return 1;
        }
        out_fd = in_fd;
        child_out = child_in;
    } else {
        int to_child[2];
        int from_child[2];
        if (::pipe(to_child) != 0 || ::pipe(from_child) != 0) {
            std::perror("pipe");
            return 1;
        }
        in_fd = to_child[1];
        child_in = to_child[0];
        out_fd = from_child[0];
        child_out = from_child[1];
    }
    const Clock::time_point start = Clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) {
        std::perror("fork");
        return 1;
    }
    if (pid == 0) {
        if (o.pty) {
            // The terminal is the program's own, as a login shell's is.
            ::setsid();
            ::ioctl(child_in, TIOCSCTTY, 0);
        }
        ::dup2(child_in, STDIN_FILENO);
        ::dup2(child_out, STDOUT_FILENO);
        ::closefrom(3);
        ::execv(o.program[0], o.program);
        std::perror("execv");
        std::_Exit(127);
    }
    ::close(child_in);
    if (child_out != child_in) ::close(child_out);
    ::fcntl(in_fd, F_SETFL, ::fcntl(in_fd, F_GETFL) | O_NONBLOCK);
    ::fcntl(out_fd, F_SETFL, ::fcntl(out_fd, F_GETFL) | O_NONBLOCK);
    // A program that stops reading must not end this one.
    std::signal(SIGPIPE, SIG_IGN);

    const std::string now_text =
        o.hold_last ? o.answers.substr(0, o.answers.size() - 1) : o.answers;
    const std::string held = o.hold_last ? o.answers.substr(o.answers.size() - 1) : std::string();
    // At a pipe the answers wait in it from the start; at a terminal they are
    // typed once the first question is shown.
    std::string pending = o.pty ? std::string() : now_text;
    std::size_t typed = 0; // of now_text, at a terminal
    Clock::time_point next_key = start;
    bool input_open = true;
    const auto close_input = [&] {
        if (input_open && !o.pty) ::close(in_fd);
        input_open = false;
    };

    std::string output;
    std::size_t output_bytes = 0;
    std::size_t answer_output_bytes = 0;
    double first_output_ms = -1;
    double first_prompt_ms = -1;
    double answer_cpu_start_ms = -1;
    double steady_cpu_start_ms = -1;
    std::size_t steady_output_bytes = 0;
    Clock::time_point steady_start{};
    Clock::time_point answered{};
    bool held_sent = !o.hold_last;
    bool replied = o.reply.empty();
    bool timed_out = false;
    const Clock::time_point deadline = start + std::chrono::duration_cast<Clock::duration>(
                                                   std::chrono::duration<double>(o.timeout_s));
    char buffer[65536];
    for (;;) {
        const Clock::time_point now = Clock::now();
        if (now >= deadline) {
            timed_out = true;
            ::kill(pid, SIGKILL);
            break;
        }
        if (o.pty && input_open && first_prompt_ms >= 0 && typed < now_text.size() &&
            now >= next_key) {
            pending += now_text[typed++];
            next_key = now + KEY_GAP;
        }
        const bool all_typed = !o.pty || typed == now_text.size();
        if (!held_sent && all_typed && pending.empty() &&
            output.find(MODE_PROMPT) != std::string::npos) {
            answered = Clock::now();
            answer_cpu_start_ms = cpu_ms_of(pid);
            answer_output_bytes = 0;
            pending += held;
            held_sent = true;
        }
        if (held_sent && o.hold_last && o.steady_after_s >= 0 && steady_cpu_start_ms < 0 &&
            now - answered >= std::chrono::duration<double>(o.steady_after_s)) {
            steady_start = Clock::now();
            steady_cpu_start_ms = cpu_ms_of(pid);
            steady_output_bytes = 0;
        }
        if (input_open && !pending.empty() && !write_some(in_fd, pending)) close_input();
        if (input_open && pending.empty() && held_sent && all_typed && replied) close_input();

        pollfd p{out_fd, POLLIN, 0};
        ::poll(&p, 1, 10);
        const ssize_t n = ::read(out_fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        // 0 at the end of a pipe; EIO at a terminal whose other side is closed.
        if (n <= 0) break;
        const Clock::time_point got = Clock::now();
        if (first_output_ms < 0) first_output_ms = ms_between(start, got);
        output_bytes += static_cast<std::size_t>(n);
        answer_output_bytes += static_cast<std::size_t>(n);
        steady_output_bytes += static_cast<std::size_t>(n);
        output.append(buffer, static_cast<std::size_t>(n));
        if (first_prompt_ms < 0 && output.find(FIRST_PROMPT) != std::string::npos)
            first_prompt_ms = ms_between(start, got);
        if (!replied && held_sent && output.find(DEVICE_ATTRIBUTES) != std::string::npos) {
            pending += o.reply;
            replied = true;
        }
        // Past the dialogue only the terminal's question is looked for: the
        // picture is counted, not kept, but for the few bytes a question
        // split between two reads needs.
        if (held_sent && first_prompt_ms >= 0 && output.size() > DEVICE_ATTRIBUTES.size())
            output.erase(0, output.size() - (DEVICE_ATTRIBUTES.size() - 1));
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    const Clock::time_point end = Clock::now();
    close_input();
    if (o.pty)
        ::close(in_fd);
    else
        ::close(out_fd);

    const double wall_ms = ms_between(start, end);
    const double user_ms = ms_of(usage.ru_utime);
    const double sys_ms = ms_of(usage.ru_stime);
    std::printf("first_output_ms=%.3f\n", first_output_ms);
    std::printf("first_prompt_ms=%.3f\n", first_prompt_ms);
    if (o.hold_last && answer_cpu_start_ms >= 0) {
        const double answer_ms = ms_between(answered, end);
        const double answer_cpu_ms = user_ms + sys_ms - answer_cpu_start_ms;
        std::printf("answer_to_exit_ms=%.3f\n", answer_ms);
        std::printf("answer_cpu_ms=%.3f\n", answer_cpu_ms);
        std::printf("answer_cpu_percent=%.3f\n", 100.0 * answer_cpu_ms / answer_ms);
        std::printf("answer_output_bytes=%zu\n", answer_output_bytes);
    }
    if (steady_cpu_start_ms >= 0) {
        const double steady_ms = ms_between(steady_start, end);
        std::printf("steady_ms=%.3f\n", steady_ms);
        std::printf("steady_cpu_percent=%.3f\n",
                    100.0 * (user_ms + sys_ms - steady_cpu_start_ms) / steady_ms);
        std::printf("steady_output_bytes=%zu\n", steady_output_bytes);
    }
    std::printf("output_bytes=%zu\n", output_bytes);
    std::printf("wall_ms=%.3f\n", wall_ms);
    std::printf("user_ms=%.3f\n", user_ms);
    std::printf("sys_ms=%.3f\n", sys_ms);
    std::printf("cpu_percent=%.3f\n", 100.0 * (user_ms + sys_ms) / wall_ms);
    std::printf("max_rss_kb=%ld\n", usage.ru_maxrss);
    std::printf("exit_code=%d\n", WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    if (timed_out) std::printf("timed_out=1\n");
    return 0;
}
