// What the adapter displays, as its registers and memory make it: the one
// place the host learns the mode, the geometry and the view from.
#pragma once

#include "pc/video_memory.h"

#include <cstdint>

namespace pc {

// The virtual screen a line width lays out: 8 pixels per byte across, as
// many whole lines down as one 64 KiB plane holds. 0 x 0 for no width.
struct VirtualScreen {
    int width = 0;
    int height = 0;
    bool operator==(const VirtualScreen&) const = default;
};

constexpr VirtualScreen virtual_screen_at(int bytes_per_line) {
    if (bytes_per_line <= 0) return {};
    return {8 * bytes_per_line, static_cast<int>(PLANE_SIZE) / bytes_per_line};
}

struct DisplayedScreen {
    std::uint8_t mode = 3; // BIOS mode number, as the last mode set left it
    bool graphics = false;
    int width = 0;  // visible pixels per line
    int height = 0; // visible rows of pixels
    int scan_lines_per_row = 1;
    int bytes_per_line = 0; // one line's step through memory (CRTC offset)
    // The view as programmed (CRTC 0Ch/0Dh, attribute 13h), which the CRT
    // controller takes up at the next frame, and as it scans out now.
    std::uint16_t start_address = 0;
    int pel_panning = 0;
    std::uint16_t latched_start_address = 0;
    int latched_pel_panning = 0;
    int line_compare = 0; // the scan line after which the display restarts at address 0
    VirtualScreen virtual_screen;
};

} // namespace pc
