#include "host/web/page_display.h"

#include "pc/displayed_screen.h"

#include <emscripten.h>

#include <algorithm>

namespace {

// The mode and each frame's figures go to the page as one record each
// (docs/web.md).
EM_JS(void, page_mode_changed,
      (int mode, int graphics, int width, int height, int lines_per_row, double refresh_hz), {
          Module.vgapanPage.modeChanged({
              mode : mode,
              graphics : !!graphics,
              width : width,
              height : height,
              linesPerRow : lines_per_row,
              hz : refresh_hz
          });
      });

EM_JS(void, page_present,
      (int width, int height, double number, int start_address, int pel_panning, int bytes_per_line,
       int map_width, int map_height),
      {
          Module.vgapanPage.present({
              width : width,
              height : height,
              number : number,
              startAddress : start_address,
              pelPanning : pel_panning,
              bytesPerLine : bytes_per_line,
              mapWidth : map_width,
              mapHeight : map_height
          });
      });

// Canvas image data is R, G, B, A in memory order: on a little-endian
// machine the 32-bit pixel 0xAABBGGRR, the host's XRGB with red and blue
// swapped.
host::XrgbPalette rgba_palette(const pc::Palette16& palette) {
    host::XrgbPalette colours = host::xrgb_palette(palette);
    // The first mask keeps green and the top byte in place while red and blue change ends:
    // 0xFFAA5500 becomes 0xFF0055AA.
    for (std::uint32_t& c : colours) c = (c & 0xFF00FF00u) | (c & 0xFFu) << 16 | (c >> 16 & 0xFFu);
    return colours;
}

} // namespace

namespace web {

void PageDisplay::mode_changed(const pc::ModeInfo& info) {
    shown_ = nullptr;
    hooks_.mode_changed(info);
    program_screen_ = host::program_virtual_screen();
    page_mode_changed(info.mode, info.graphics ? 1 : 0, info.width, info.height,
                      info.scan_lines_per_row, info.refresh_hz);
}

void PageDisplay::present(const pc::PresentedFrame& presented) {
    const pc::Frame& frame = presented.frame();
    shown_ = &frame;
    hooks_.present(frame);
    if (map_) keep_map_cells(presented.memory(), frame.bytes_per_line);
    page_present(frame.width, frame.height, static_cast<double>(frame.number), frame.start_address,
                 frame.pel_panning, frame.bytes_per_line, map_width_, map_height_);
}

const std::uint32_t* PageDisplay::picture() {
    if (!shown_) return nullptr;
    picture_.resize(shown_->pixels.size());
    host::indices_to_xrgb(shown_->pixels.data(), shown_->pixels.size(),
                          rgba_palette(shown_->palette), picture_.data());
    return picture_.data();
}

const std::uint32_t* PageDisplay::map_picture() {
    if (!shown_ || map_width_ == 0) return nullptr;
    const host::XrgbPalette colours = rgba_palette(shown_->palette);
    const int bytes = map_width_ / 8;
    map_picture_.resize(static_cast<std::size_t>(map_width_) * map_height_);
    for (int r = 0; r < map_height_; ++r)
        host::planar_to_xrgb(map_cells_.data() + static_cast<std::size_t>(r) * bytes, 0, map_width_,
                             colours,
                             map_picture_.data() + static_cast<std::size_t>(r) * map_width_);
    return map_picture_.data();
}

void PageDisplay::keep_map_cells(const pc::VideoMemory& memory, int bytes_per_line) {
    const host::VirtualScreenSize screen = program_screen_;
    if (bytes_per_line <= 0 || screen.width <= 0) {
        map_width_ = map_height_ = 0;
        return;
    }
    // The virtual screen as far as one plane holds it.
    const int bytes = std::min(bytes_per_line, screen.width / 8);
    map_width_ = 8 * bytes;
    map_height_ = std::min(screen.height, pc::virtual_screen_at(bytes_per_line).height);
    map_cells_.resize(static_cast<std::size_t>(bytes) * map_height_);
    std::uint32_t* out = map_cells_.data();
    for (int r = 0; r < map_height_; ++r) {
        const std::size_t base = static_cast<std::size_t>(r) * bytes_per_line;
        // A line past the end of the plane goes on at its start.
        for (int b = 0; b < bytes; ++b)
            *out++ = memory.cells[(base + static_cast<std::size_t>(b)) % pc::PLANE_SIZE];
    }
}

} // namespace web
