// The window's title on X. SDL hands it to Xlib, which converts it by the C
// library's character type, and this program keeps the "C" locale (its
// output and files must not change with the user's). There the em dash of
// the title does not convert, not being Latin-1: SDL then sets no
// _NET_WM_NAME at all, and WM_NAME gets the UTF-8 bytes labelled as
// Latin-1. So both are set here after SDL has set its own, whatever the
// locale: _NET_WM_NAME in UTF-8, the one desktops show, and WM_NAME in
// Latin-1 (the ICCCM's STRING, host/picture/title_text.h) for the window
// managers that read only it.
#pragma once

#include <SDL.h>

#include <string>

namespace host {

// Sets `window`'s _NET_WM_NAME and WM_NAME to `utf8`. Nothing where the
// video driver is not X11.
void set_x11_window_names(SDL_Window* window, const std::string& utf8);

} // namespace host
