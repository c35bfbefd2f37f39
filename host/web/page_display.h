// The emulated display on the page: each retrace's frame as RGBA bytes (and,
// with the map, the whole virtual screen) handed to the page script, which
// puts the newest on the canvas at its next animation frame.
#pragma once

#include "host/pixels/frame_pixels.h"
#include "host/state/program_view.h"
#include "pc/display.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace web {

class PageDisplay final : public pc::Display {
public:
    // Told of each mode and frame before the page is.
    struct Hooks {
        std::function<void(const pc::ModeInfo&)> mode_changed;
        std::function<void(const pc::Frame&)> present;
    };
    PageDisplay(bool map, Hooks hooks) : map_(map), hooks_(std::move(hooks)) {}

    void mode_changed(const pc::ModeInfo& info) override;
    void present(const pc::PresentedFrame& presented) override;

private:
    void render_map(const pc::VideoMemory& memory, int bytes_per_line,
                    const host::XrgbPalette& colours);

    bool map_;
    Hooks hooks_;
    // The program's virtual screen, as it stood at the last mode set: the
    // program sets it before the mode.
    host::VirtualScreenSize program_screen_;
    std::vector<std::uint32_t> picture_; // RGBA bytes, as canvas image data holds them
    std::vector<std::uint32_t> map_picture_;
    std::vector<std::uint32_t> row_cells_;
    int map_width_ = 0;
    int map_height_ = 0;
};

} // namespace web
