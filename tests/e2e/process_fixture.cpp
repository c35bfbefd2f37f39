/*
 * Forks a program with its standard streams on pipes, then gathers its output, exit status and
 * resource use. Waiting for a text and finishing both read through pump(), which appends to out_
 * and err_ and sets a descriptor to -1 once its pipe ends. After finish() has collected the child,
 * reaped_ keeps the destructor and send_signal() from signalling a pid the system may have given
 * to another process. The usual order is the one in run(): write the input, close it, finish.
 */
#include "e2e/process_fixture.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace e2e {

// The pipes are close-on-exec and dup2() clears that flag on its copies, so the program keeps
// descriptors 0, 1 and 2 but none of the pipes' other ends. With `stdout_fd` given, nothing writes
// to the output pipe: out_ stays empty and out_fd_ soon reads end of file.
Child::Child(const std::vector<std::string>& argv, int stdout_fd) {
    int in[2], out[2], err[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        return;
    // Taken before the fork, so wall_s and first_output_s() include the time to fork and exec.
    start_ = std::chrono::steady_clock::now();
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(in[0], 0);
        ::dup2(stdout_fd >= 0 ? stdout_fd : out[1], 1);
        ::dup2(err[1], 2);
        ::signal(SIGPIPE, SIG_DFL);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    // The child's ends had to be closed here first: a write end still open in this process would
    // keep pump() from ever seeing end of file.
    in_ = in[1];
    out_fd_ = out[0];
    err_fd_ = err[0];
    // A child that stops reading must not make the test die of SIGPIPE.
    ::signal(SIGPIPE, SIG_IGN);
}

Child::~Child() {
    if (pid_ > 0 && !reaped_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    for (int fd : {in_, out_fd_, err_fd_})
        if (fd >= 0) ::close(fd);
}

// A pipe may take only part of the text, so `done` marks where the next write resumes. With
// SIGPIPE ignored, a child that has gone shows up as a failed write, and the rest is dropped
// silently.
void Child::write_input(const std::string& text) {
    std::size_t done = 0;
    while (in_ >= 0 && done < text.size()) {
        const ssize_t n = ::write(in_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

void Child::close_input() {
    if (in_ >= 0) ::close(in_);
    in_ = -1;
}

void Child::send_signal(int signal) {
    if (pid_ > 0 && !reaped_) ::kill(pid_, signal);
}

bool Child::pump(int timeout_ms) {
    pollfd fds[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
    if (out_fd_ < 0 && err_fd_ < 0) return false;
    // A timeout or an interrupted poll is not the end of the output, so the caller is told to
    // carry on. poll() itself skips a descriptor of -1.
    if (::poll(fds, 2, timeout_ms) <= 0) return true;
    char buffer[65536];
    for (int i = 0; i < 2; ++i) {
        int& fd = i == 0 ? out_fd_ : err_fd_;
        // Any event leads to a read, not just POLLIN: a pipe whose writers have gone may report
        // POLLHUP alone, and the read returning 0 is what closes it.
        if (fd < 0 || fds[i].revents == 0) continue;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            if (i == 0 && first_output_s_ < 0)
                first_output_s_ =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start_)
                        .count();
            (i == 0 ? out_ : err_).append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            ::close(fd);
            fd = -1;
        }
    }
    return true;
}

bool Child::wait_for_output(const std::string& text, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (out_.find(text) == std::string::npos) {
        // Checked after the search, so a text that came with the last bytes before end of file
        // still counts.
        if (std::chrono::steady_clock::now() >= deadline || out_fd_ < 0) return false;
        pump(10);
    }
    return true;
}

namespace {

// Where each thread of a process that did not end in time is, for the
// failure's message: a hang and a merely slow host look alike otherwise.
std::string threads_of(pid_t pid) {
    if (::access("/usr/bin/gdb", X_OK) != 0) return {};
    const std::string command = "timeout 30 /usr/bin/gdb -p " + std::to_string(pid) +
                                " -batch -nx -ex 'thread apply all bt' 2>&1";
    FILE* gdb = ::popen(command.c_str(), "r");
    if (gdb == nullptr) return {};
    std::string text = "\n--- the threads of the process when it did not end in time ---\n";
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, gdb)) > 0;)
        text.append(buffer, n);
    ::pclose(gdb);
    return text;
}

} // namespace

Finished Child::finish(std::chrono::milliseconds timeout) {
    Finished f;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    rusage usage{};
    for (;;) {
        // Reading while waiting keeps the child from blocking on a full pipe. With both pipes
        // closed pump() returns at once, so the sleep stops the loop from spinning.
        if (out_fd_ >= 0 || err_fd_ >= 0)
            pump(10);
        else
            ::usleep(1000);
        if (::wait4(pid_, &status, WNOHANG, &usage) == pid_) break;
        if (std::chrono::steady_clock::now() >= deadline) {
            f.timed_out = true;
            // Must come before the kill: gdb can only attach to a live process.
            err_ += threads_of(pid_);
            ::kill(pid_, SIGKILL);
            ::wait4(pid_, &status, 0, &usage);
            break;
        }
    }
    reaped_ = true;
    f.wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    // What the child wrote before it ended (a process it left behind may
    // hold the pipes open: give up after a moment).
    const auto drain_until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while ((out_fd_ >= 0 || err_fd_ >= 0) && std::chrono::steady_clock::now() < drain_until)
        pump(10);
    // For example, 1.2 s user and 0.3 s system give 1 + 500000 / 1e6 = 1.5.
    f.cpu_s = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
              static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    f.max_rss_kib = usage.ru_maxrss;
    // Only one of the two applies: a child killed at the timeout has signal 9 and keeps exit_code
    // -1.
    if (WIFEXITED(status)) f.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) f.signal = WTERMSIG(status);
    f.out = out_;
    f.err = err_;
    return f;
}

Finished run(const std::vector<std::string>& argv, const std::string& input,
             std::chrono::milliseconds timeout) {
    Child child(argv);
    child.write_input(input);
    child.close_input();
    return child.finish(timeout);
}

Finished run_vgapan(const std::vector<std::string>& args, const std::string& input,
                    std::chrono::milliseconds timeout) {
    std::vector<std::string> argv{VGAPAN_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv, input, timeout);
}

std::optional<int> wait_for_code_file(const std::string& path, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream rc(path);
        int code = -1;
        // The shell creates the file before echo fills it; an empty or missing file fails the
        // extraction and is tried again.
        if (rc >> code) return code;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

} // namespace e2e
