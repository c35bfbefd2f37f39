// One displayed picture of a graphics mode, as the adapter scanned it out.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace pc {

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    bool operator==(const Rgb&) const = default;
};

using Palette16 = std::array<Rgb, 16>;

// All of a frame but its pixels: what a back-end needs to place, colour and
// describe them, and what can be copied apart from the pixels.
struct FrameInfo {
    int width = 0;  // visible pixels per line (320 or 640)
    int height = 0; // visible rows of pixels (200, 350 or 480)
    // Each row is shown on this many scan lines (2 in mode 0Dh): the back-ends
    // use it for the shape of the picture; `pixels` holds each row once.
    int scan_lines_per_row = 1;
    Palette16 palette{};      // the colour of each index, through attribute palette and DAC
    std::uint64_t number = 0; // frames scanned since the mode was set
    std::uint64_t ticks = 0;  // emulated time of the retrace that ended this frame
    std::uint8_t mode = 0;    // BIOS mode number
    // The view as the CRT controller used it, for back-ends that show where the
    // window lies in video memory.
    std::uint16_t start_address = 0;
    int pel_panning = 0;
    int bytes_per_line = 0;
    // The scan line after which the display restarts at address 0.
    int line_compare = 0;
    // Every displayed line had `pel_panning` (with panning latched per line,
    // a write during the frame can change it from one line on).
    bool panning_uniform = true;
};

struct Frame : FrameInfo {
    std::vector<std::uint8_t> pixels; // width * height attribute indices 0..15
};

} // namespace pc
