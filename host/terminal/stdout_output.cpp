#include "host/terminal/stdout_output.h"

#include "host/posix/fd_io.h"
#include "host/posix/signals.h"
#include "host/terminal/terminal_screen.h"
#include "host/terminal/tty_output.h"
#include "pc/console.h"

#include <cerrno>
#include <unistd.h>

namespace host {

StdoutOutput::StdoutOutput(int fd, TerminalScreen* screen)
    : fd_(fd), screen_(screen), terminal_(::isatty(fd) != 0), tty_fd_(open_non_blocking_tty(fd)) {}

StdoutOutput::~StdoutOutput() {
    if (tty_fd_ >= 0) ::close(tty_fd_);
}

bool StdoutOutput::write(std::string_view text) {
    // While the terminal display shows the picture, text waits for the
    // primary screen.
    if (screen_ != nullptr && screen_->hold(fd_, text)) return true;
    const bool written =
        tty_fd_ < 0 ? write_all(fd_, text.data(), text.size())
                    : write_all_unless(tty_fd_, text.data(), text.size(), give_up_on_break);
    if (written) return true;
    // EIO on a terminal: it has hung up, which ends the program as SIGHUP does.
    if (terminal_ && errno == EIO) {
        pc::request_break();
        return false;
    }
    // Given up on a terminal nobody reads while the program ends on a break:
    // not a failure to report (that report would wait on the same terminal),
    // the break ends the program as it should.
    return tty_fd_ >= 0 && errno == EAGAIN && (pc::break_requested() || break_signal_received());
}

bool StdoutOutput::clear_screen() {
    if (!terminal_) return true;
    static constexpr std::string_view home_and_clear = "\x1b[H\x1b[2J";
    return write(home_and_clear);
}

} // namespace host
