// Host signals in the program's terms: SIGINT, SIGTERM and SIGHUP are
// Ctrl+Break; a second one ends the program at once. Fatal signals put the
// terminal back before the process dies.
#pragma once

namespace host {

// Exit code of a process ended by a repeated break signal.
inline constexpr int EXIT_FORCED_BREAK = 255;

void install_signal_handlers();

} // namespace host
