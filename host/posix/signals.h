// Host signals in the program's terms: SIGINT, SIGTERM and SIGHUP are
// Ctrl+Break; a second one ends the program at once. Fatal signals put the
// terminal back before the process dies. A stop (SIGTSTP) gives the terminal
// back for as long as the process is stopped and takes it again on continue.
#pragma once

namespace host {

// Exit code of a process ended by a repeated break signal.
inline constexpr int EXIT_FORCED_BREAK = 255;

void install_signal_handlers();

// Whether a break signal (SIGINT, SIGTERM, SIGHUP) has come: the program is
// then on its way out, and output that makes no progress is given up.
bool break_signal_received() noexcept;

// SIGWINCH, noted for whoever draws on the terminal while it is watched: the
// handler only sets a flag, read and cleared by take_terminal_resize().
void watch_terminal_resizes();
void stop_watching_terminal_resizes();
bool terminal_resize_pending() noexcept;
bool take_terminal_resize() noexcept;

} // namespace host
