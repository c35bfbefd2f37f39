// vgapan on a pty the test holds: the test is the terminal, and decides
// what it reads, when, and what it types.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <string>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace e2e {

// vgapan with `args` on a pty of `columns` × `rows` cells, the test at the
// other end.
class PtyRun {
public:
    using Clock = std::chrono::steady_clock;

    PtyRun(const std::vector<std::string>& args, int columns, int rows) {
        winsize size{};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = static_cast<unsigned short>(rows);
        pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ == 0) {
            ::setenv("TERM", "xterm-256color", 1);
            ::unsetenv("DISPLAY");
            ::unsetenv("WAYLAND_DISPLAY");
            ::unsetenv("COLORTERM");
            std::vector<std::string> all{VGAPAN_BINARY};
            all.insert(all.end(), args.begin(), args.end());
            std::vector<char*> argv;
            for (auto& a : all) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    ~PtyRun() {
        if (!reaped_ && pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(master_);
    }
    PtyRun(const PtyRun&) = delete;
    PtyRun& operator=(const PtyRun&) = delete;

    pid_t pid() const { return pid_; }
    void type(const std::string& keys) {
        for (const char c : keys) {
            ASSERT_EQ(::write(master_, &c, 1), 1);
            drain(std::chrono::milliseconds(60));
        }
    }
    // Keys, with nothing read meanwhile.
    void press(const std::string& keys) {
        ASSERT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }
    // All of `bytes` however many, reading what the program writes
    // meanwhile; false if it did not take them within `timeout`.
    bool send(std::string_view bytes, std::chrono::milliseconds timeout) {
        const auto end = Clock::now() + timeout;
        while (!bytes.empty()) {
            if (Clock::now() > end) return false;
            const ssize_t n = ::write(master_, bytes.data(), bytes.size());
            if (n > 0) bytes.remove_prefix(static_cast<std::size_t>(n));
            if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
            if (n <= 0) drain(std::chrono::milliseconds(10));
        }
        return true;
    }
    // Whether the terminal has line editing, as a shell wants it: not raw.
    bool canonical() const {
        termios t{};
        return ::tcgetattr(master_, &t) == 0 && (t.c_lflag & ICANON) != 0;
    }
    // Reads what the program wrote, for `time`.
    void drain(std::chrono::milliseconds time) {
        const auto end = Clock::now() + time;
        while (Clock::now() < end) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0) continue;
            char buffer[65536];
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n > 0) output_.append(buffer, static_cast<std::size_t>(n));
            if (n <= 0 && errno != EAGAIN) return;
        }
    }
    // Reads until the output holds `text`.
    bool drain_until(const std::string& text, std::chrono::milliseconds timeout) {
        const auto end = Clock::now() + timeout;
        while (output_.find(text) == std::string::npos) {
            if (Clock::now() > end) return false;
            drain(std::chrono::milliseconds(20));
        }
        return true;
    }
    const std::string& output() const { return output_; }
    // Peak resident memory so far, in kB (VmHWM).
    long peak_kb() const {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
        return -1;
    }
    // The exit code once it has ended, without reading the pty.
    std::optional<int> wait(std::chrono::milliseconds timeout, bool keep_reading = false) {
        const auto end = Clock::now() + timeout;
        while (Clock::now() < end) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                reaped_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (keep_reading)
                drain(std::chrono::milliseconds(20));
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::nullopt;
    }

private:
    pid_t pid_ = -1;
    int master_ = -1;
    std::string output_;
    bool reaped_ = false;
};

} // namespace e2e
