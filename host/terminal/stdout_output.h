// Console text on the host's standard output, written through unbuffered so
// that every write reports its own success or failure.
#pragma once

#include "pc/console.h"

namespace host {

class TerminalScreen;

class StdoutOutput final : public pc::ConsoleOutput {
public:
    // While `screen` (if any) is taken on the same terminal, text is held
    // for it (see TerminalScreen::hold).
    explicit StdoutOutput(int fd, TerminalScreen* screen = nullptr);
    ~StdoutOutput() override;
    StdoutOutput(const StdoutOutput&) = delete;
    StdoutOutput& operator=(const StdoutOutput&) = delete;

    bool write(std::string_view text) override;
    // Clears a terminal and homes its cursor; writes nothing to a pipe or file.
    bool clear_screen() override;

private:
    int fd_;
    TerminalScreen* screen_;
    bool terminal_;
    // A terminal's own non-blocking descriptor (-1 for a pipe or file), so
    // that a terminal nobody reads cannot hold the program after a break.
    int tty_fd_ = -1;
};

} // namespace host
