#include "host/terminal/stdout_output.h"

#include "host/posix/fd_io.h"
#include "host/terminal/terminal_display.h"

#include <cerrno>
#include <unistd.h>

namespace host {

StdoutOutput::StdoutOutput(int fd) : fd_(fd), terminal_(::isatty(fd) != 0) {}

bool StdoutOutput::write(std::string_view text) {
    // While the terminal display shows the picture, text waits for the
    // primary screen.
    if (TerminalDisplay::hold_for_terminal(fd_, text)) return true;
    if (write_all(fd_, text.data(), text.size())) return true;
    // EIO on a terminal: it has hung up, which ends the program as SIGHUP does.
    if (terminal_ && errno == EIO) pc::request_break();
    return false;
}

bool StdoutOutput::clear_screen() {
    if (!terminal_) return true;
    static constexpr std::string_view home_and_clear = "\x1b[H\x1b[2J";
    return write(home_and_clear);
}

} // namespace host
