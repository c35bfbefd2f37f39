#include "host/terminal/tty_output.h"

#include "host/posix/signals.h"
#include "pc/console.h"

#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace host {

int open_non_blocking_tty(int fd) {
    if (::isatty(fd) == 0) return -1;
    // Opening the terminal by its /proc link works whatever its name, where
    // ttyname() may find none (a pty in another mount namespace).
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const int opened = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (opened < 0 || opened > STDERR_FILENO) return opened;
    // Never in the place of a standard descriptor closed at start.
    const int moved = ::fcntl(opened, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    ::close(opened);
    return moved;
}

bool give_up_on_break(std::chrono::milliseconds stalled) {
    return (pc::break_requested() || break_signal_received()) && stalled >= BREAK_PATIENCE;
}

} // namespace host
