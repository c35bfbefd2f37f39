// Closing a window as a window manager's close button does, for the tests
// of the window back-end (there is no window manager on their X server).
#pragma once

#include <string>

namespace e2e {

// Sends WM_DELETE_WINDOW (ICCCM) to `window` on `display_name`. libX11 is
// loaded at run time, so the tests need no link to it. False when it could
// not be sent.
bool send_close_message(const std::string& display_name, unsigned long window);

} // namespace e2e
