/*
 * Runs a program on a pseudo-terminal whose master end the test holds, with standard error on a
 * separate pipe. The master is non-blocking, so drain() takes what is there and returns, and the
 * waiting methods call it between looks at their condition or deadline. Output piles up in out_
 * until finish() hands it over, while standard error is read only there.
 */
#include "e2e/pty_fixture.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace e2e {

PtyChild::PtyChild(const std::vector<std::string>& argv, PtyOptions options) {
    int slave = -1;
    // 40 rows by 100 columns; the pixel sizes are left at 0.
    winsize size{40, 100, 0, 0};
    if (::openpty(&master_, &slave, nullptr, nullptr, &size) != 0) return;
    int err[2];
    if (::pipe(err) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
        // setsid() has to come first: only a session leader without a terminal can take one as its
        // controlling terminal.
        if (options.controlling) {
            ::setsid();
            ::ioctl(slave, TIOCSCTTY, 0);
        }
        ::dup2(slave, STDIN_FILENO);
        if (options.output_on_terminal) {
            ::dup2(slave, STDOUT_FILENO);
        } else {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
        }
        ::dup2(err[1], STDERR_FILENO);
        ::closefrom(3);
        // closefrom() has also dropped the child's copy of the master; with that open, hang_up()
        // would close only one of two and the terminal would stay up.
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(slave);
    ::close(err[1]);
    err_ = err[0];
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyChild::~PtyChild() {
    if (pid_ > 0 && !reaped_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
    if (err_ >= 0) ::close(err_);
}

void PtyChild::drain() {
    char buffer[65536];
    // Ends when nothing is waiting (EAGAIN), on a read error, or at once after hang_up() has set
    // master_ to -1.
    for (ssize_t n; master_ >= 0 && (n = ::read(master_, buffer, sizeof buffer)) > 0;)
        out_.append(buffer, static_cast<std::size_t>(n));
}

bool PtyChild::wait_for_output(const std::string& text, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (out_.find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        pollfd p{master_, POLLIN, 0};
        ::poll(&p, 1, 20);
        drain();
    }
    return true;
}

bool PtyChild::wait_for_raw_mode(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        termios t{};
        // On Linux the master reports the settings the program made on its side; ICANON cleared is
        // what counts as raw here. Tested before the deadline, so even a zero timeout gets one
        // look.
        if (::tcgetattr(master_, &t) == 0 && (t.c_lflag & ICANON) == 0) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool PtyChild::type(std::string_view bytes, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!bytes.empty()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        pollfd p{master_, POLLOUT | POLLIN, 0};
        ::poll(&p, 1, 20);
        // A program stuck writing to a full terminal would not get round to reading its keys, so
        // its output is taken before each write.
        drain();
        const ssize_t n = ::write(master_, bytes.data(), bytes.size());
        // The terminal may accept only some of the bytes; the rest go in the next round. EAGAIN
        // means its input is full for now, and only the deadline ends the retries.
        if (n > 0) bytes.remove_prefix(static_cast<std::size_t>(n));
        if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    }
    return true;
}

void PtyChild::hang_up() {
    // Output not yet read is lost once the master is closed.
    drain();
    ::close(master_);
    master_ = -1;
}

void PtyChild::send_signal(int signal) {
    if (pid_ > 0 && !reaped_) ::kill(pid_, signal);
}

Finished PtyChild::finish(std::chrono::milliseconds timeout) {
    Finished f;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    rusage usage{};
    for (;;) {
        drain();
        if (::wait4(pid_, &status, WNOHANG, &usage) == pid_) break;
        if (std::chrono::steady_clock::now() >= deadline) {
            f.timed_out = true;
            ::kill(pid_, SIGKILL);
            ::wait4(pid_, &status, 0, &usage);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    reaped_ = true;
    drain();
    char buffer[4096];
    // Unlike the master, err_ blocks, so this reads until the last write end is closed. It comes
    // after the reaping, when the child's own copy is gone.
    for (ssize_t n; (n = ::read(err_, buffer, sizeof buffer)) > 0;)
        f.err.append(buffer, static_cast<std::size_t>(n));
    f.out = out_;
    f.max_rss_kib = usage.ru_maxrss;
    if (WIFEXITED(status)) f.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) f.signal = WTERMSIG(status);
    return f;
}

} // namespace e2e
