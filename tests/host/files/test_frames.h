// Frames for the tests of what records and saves the display: distinct
// pictures by number, a display that counts what reaches it.
#pragma once

#include "pc/display.h"
#include "support/vga_colours.h"

#include <cstdint>

namespace test_frames {

// Mode 0Dh's frame: 449 lines of 800 dots.
constexpr std::uint64_t FRAME_TICKS = 449 * 800;
constexpr std::uint64_t FIRST_TICKS = 1'000'000;

class CountingDisplay final : public pc::Display {
public:
    int mode_changes = 0;
    int frames = 0;
    std::uint64_t last_number = 0;
    void mode_changed(const pc::ModeInfo&) override { ++mode_changes; }
    void present(const pc::PresentedFrame& f) override {
        ++frames;
        last_number = f.info().number;
    }
};

// Picture `id`: a bar 10 pixels wide at x = id, in colour 1 + id % 15, over
// a fixed background pattern.
inline pc::Frame picture(int id, std::uint64_t ticks, int width = 320, int height = 200) {
    pc::Frame f;
    f.width = width;
    f.height = height;
    f.scan_lines_per_row = 2;
    f.ticks = ticks;
    f.palette = test::VGA_COLOURS;
    f.pixels.resize(static_cast<std::size_t>(width * height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            f.pixels[static_cast<std::size_t>(y * width + x)] =
                x >= id % width && x < id % width + 10
                    ? static_cast<std::uint8_t>(1 + id % 15)
                    : static_cast<std::uint8_t>((x ^ y) & 1 ? 8 : 0);
    return f;
}

inline pc::ModeInfo mode_0d() {
    pc::ModeInfo m;
    m.mode = 0x0D;
    m.graphics = true;
    m.width = 320;
    m.height = 200;
    m.scan_lines_per_row = 2;
    return m;
}

} // namespace test_frames
