// Runs the program once as a person at a pipe would, and reports how long
// each part took and what it cost:
//
//   run_program --answers=TEXT [--hold-last] -- PROGRAM [ARGS...]
//
// TEXT (with \n for a line end) is typed on the program's standard input.
// With --hold-last its last character is held back until the program has
// asked the mode question, so that the time from that answer on can be
// told apart. The report is one `name=value` line each:
//
//   first_output_ms   start to the first byte on standard output
//   first_prompt_ms   start to the first question of the dialogue
//   answer_to_exit_ms the held-back answer to the end of the program
//   wall_ms, user_ms, sys_ms, cpu_percent, max_rss_kb, exit_code
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view FIRST_PROMPT = "Enter step rate";
constexpr std::string_view MODE_PROMPT = "Which mode";

std::string unescape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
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

bool write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

int usage() {
    std::fputs("usage: run_program --answers=TEXT [--hold-last] -- PROGRAM [ARGS...]\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string answers;
    bool hold_last = false;
    int first_program_arg = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a.rfind("--answers=", 0) == 0) {
            answers = unescape(a.substr(10));
        } else if (a == "--hold-last") {
            hold_last = true;
        } else if (a == "--") {
            first_program_arg = i + 1;
            break;
        } else {
            return usage();
        }
    }
    if (first_program_arg < 0 || first_program_arg >= argc) return usage();
    if (hold_last && answers.empty()) return usage();

    int to_child[2];
    int from_child[2];
    if (::pipe(to_child) != 0 || ::pipe(from_child) != 0) {
        std::perror("pipe");
        return 1;
    }
    const Clock::time_point start = Clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) {
        std::perror("fork");
        return 1;
    }
    if (pid == 0) {
        ::dup2(to_child[0], STDIN_FILENO);
        ::dup2(from_child[1], STDOUT_FILENO);
        ::close(to_child[0]);
        ::close(to_child[1]);
        ::close(from_child[0]);
        ::close(from_child[1]);
        ::execv(argv[first_program_arg], argv + first_program_arg);
        std::perror("execv");
        std::_Exit(127);
    }
    ::close(to_child[0]);
    ::close(from_child[1]);

    const std::string now_text = hold_last ? answers.substr(0, answers.size() - 1) : answers;
    const std::string held = hold_last ? answers.substr(answers.size() - 1) : std::string();
    write_all(to_child[1], now_text);
    if (!hold_last) ::close(to_child[1]);

    std::string output;
    double first_output_ms = -1;
    double first_prompt_ms = -1;
    Clock::time_point answered{};
    bool held_sent = !hold_last;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(from_child[0], buffer, sizeof buffer);
        if (n <= 0) break;
        const Clock::time_point now = Clock::now();
        if (first_output_ms < 0) first_output_ms = ms_between(start, now);
        output.append(buffer, static_cast<std::size_t>(n));
        if (first_prompt_ms < 0 && output.find(FIRST_PROMPT) != std::string::npos)
            first_prompt_ms = ms_between(start, now);
        if (!held_sent && output.find(MODE_PROMPT) != std::string::npos) {
            answered = Clock::now();
            write_all(to_child[1], held);
            ::close(to_child[1]);
            held_sent = true;
        }
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    const Clock::time_point end = Clock::now();
    if (!held_sent) ::close(to_child[1]);

    const double wall_ms = ms_between(start, end);
    const double user_ms = ms_of(usage.ru_utime);
    const double sys_ms = ms_of(usage.ru_stime);
    std::printf("first_output_ms=%.3f\n", first_output_ms);
    std::printf("first_prompt_ms=%.3f\n", first_prompt_ms);
    if (hold_last) std::printf("answer_to_exit_ms=%.3f\n", ms_between(answered, end));
    std::printf("wall_ms=%.3f\n", wall_ms);
    std::printf("user_ms=%.3f\n", user_ms);
    std::printf("sys_ms=%.3f\n", sys_ms);
    std::printf("cpu_percent=%.3f\n", 100.0 * (user_ms + sys_ms) / wall_ms);
    std::printf("max_rss_kb=%ld\n", usage.ru_maxrss);
    std::printf("exit_code=%d\n", WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    return 0;
}
