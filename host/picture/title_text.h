// The window's title: the mode and the sizes it shows, in UTF-8, and the
// same in Latin-1 for X's WM_NAME (host/window/x11_title.h says why).
#pragma once

#include "host/picture/picture_layout.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace host {

// "vgapan — mode 0Dh, 320×200 window on a 320×800 virtual screen".
std::string window_title(std::uint8_t mode, Size frame, Size virtual_screen);

// `utf8` in Latin-1: the dashes beyond it become '-', every other character
// beyond it, and any byte that is not UTF-8, '?'.
std::string latin1_title(std::string_view utf8);

} // namespace host
