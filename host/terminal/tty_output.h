// Output to a terminal that may stop taking it (nobody reads the pty, a
// stalled link): a descriptor of its own that never blocks, and how long a
// write waits once the user has asked the program to end.
#pragma once

#include <chrono>

namespace host {

// A new, non-blocking descriptor for the terminal on `fd` (its own open file
// description, so standard output stays as the shell gave it), or -1 where
// `fd` is no terminal or it cannot be opened.
int open_non_blocking_tty(int fd);

// After a break (Ctrl+C, SIGTERM, SIGHUP), output that makes no progress for
// this long is given up: the program ends rather than waiting on the terminal.
inline constexpr std::chrono::milliseconds BREAK_PATIENCE{500};

// Whether output stalled that long is given up: a break has come (the
// program is on its way out) and it has been stalled BREAK_PATIENCE.
bool give_up_on_break(std::chrono::milliseconds stalled);

} // namespace host
