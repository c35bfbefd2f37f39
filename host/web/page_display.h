// The emulated display on the page. Every frame is scanned out, as the
// native --screenshot keeps every frame: which one is the last, the frame the
// end-of-demo snapshot takes, is known only when the demo leaves the mode.
// The page is told each frame's figures; its pixels as RGBA bytes (and, with
// the map, the whole virtual screen's) are made only when the page draws,
// at its own animation frames, from the newest frame presented.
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

    // The newest frame presented as RGBA bytes, valid until the next call;
    // null when the mode has changed since.
    const std::uint32_t* picture();
    // The virtual screen as that frame's video memory held it (with the map).
    const std::uint32_t* map_picture();

private:
    void keep_map_cells(const pc::VideoMemory& memory, int bytes_per_line);

    bool map_;
    Hooks hooks_;
    // The program's virtual screen, as it stood at the last mode set: the
    // program sets it before the mode.
    host::VirtualScreenSize program_screen_;
    const pc::Frame* shown_ = nullptr;   // the adapter's, until its next frame
    std::vector<std::uint32_t> picture_; // RGBA bytes, as canvas image data holds them
    // The map's cells, row after row, gathered at the frame (the program
    // draws on as soon as the retrace ends), turned into pixels when drawn.
    std::vector<std::uint32_t> map_cells_;
    std::vector<std::uint32_t> map_picture_;
    int map_width_ = 0;
    int map_height_ = 0;
};

} // namespace web
