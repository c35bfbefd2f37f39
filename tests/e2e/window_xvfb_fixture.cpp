/*
 * Starts an Xvfb child process and points DISPLAY at a server for a limited scope. The Xvfb
 * constructor forks, reads the display number back through a pipe and leaves the name empty on
 * failure, so callers need running() to be true before they use name(). stop() ends and reaps the
 * child, while DisplayFor puts back the environment it changed.
 */
#include "e2e/window_xvfb_fixture.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace e2e {

Xvfb::Xvfb() {
    int ready[2];
    if (::pipe(ready) != 0) return;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        const std::string fd = std::to_string(ready[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1200x24",
                 "-nolisten", "tcp", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(ready[1]);
    if (pid < 0) {
        ::close(ready[0]);
        return;
    }
    pid_ = pid;
    // The display number comes once the server accepts connections.
    std::string number;
    pollfd p{ready[0], POLLIN, 0};
    // Ten seconds is the limit for each byte, not for the whole number. A newline ends the loop,
    // so "99\n" gives ":99".
    while (::poll(&p, 1, 10000) > 0) {
        char c = 0;
        if (::read(ready[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    ::close(ready[0]);
    if (number.empty()) {
        stop();
        return;
    }
    name_ = ":" + number;
}

Xvfb::~Xvfb() {
    stop();
}

void Xvfb::stop() {
    if (pid_ > 0) {
        ::kill(pid_, SIGCONT); // a test may have stopped it
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
    name_.clear();
}

DisplayFor::DisplayFor(const std::string& name) {
    if (const char* d = std::getenv("DISPLAY")) {
        had_ = true;
        saved_ = d;
    }
    ::setenv("DISPLAY", name.c_str(), 1);
}

DisplayFor::~DisplayFor() {
    if (had_)
        ::setenv("DISPLAY", saved_.c_str(), 1);
    else
        ::unsetenv("DISPLAY");
}

} // namespace e2e
