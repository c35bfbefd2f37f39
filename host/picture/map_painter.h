// The map of the virtual screen painted on the processor, straight into the
// window's pixels: video memory filtered down to the map's place (kept from
// frame to frame, and only what changed in memory filtered again), dimmed
// outside the visible window, which is outlined in yellow. Only the parts of
// the window that change are painted again.
#pragma once

#include "host/picture/draw_plan.h"
#include "host/picture/map.h"
#include "host/picture/picture_layout.h"
#include "host/picture/scaler.h"
#include "pc/video_memory.h"

#include <cstdint>
#include <vector>

namespace host {

// Where the map is in a window: its place, the virtual screen it shows and
// the window's pixels.
struct MapCanvas {
    PixelRect map;  // where the map goes
    PixelRect area; // what the map may paint: the map, its frame and outlines
    Size screen;    // the virtual screen
    std::uint32_t* pixels = nullptr;
    int pitch = 0; // pixels from one line of the window to the next
};

class MapPainter {
public:
    // Paints the map of `memory` (laid out at `bytes_per_line`) with the
    // visible window's `pieces` (from view_pieces). Where `in_place`, the
    // window shows what the last call painted, with the same canvas and
    // colours, and only what differs is painted again. Returns the
    // rectangles of the window painted.
    std::vector<PixelRect> paint(const pc::VideoMemory& memory, int bytes_per_line,
                                 const XrgbPalette& colours, const std::vector<PixelRect>& pieces,
                                 const MapCanvas& canvas, bool in_place);

private:
    // Paints `r` (window pixels, within the canvas's area) from `full_`.
    void compose(const PixelRect& r, const MapCanvas& canvas) const;
    // The rows of memory that changed since the last call, converted.
    std::vector<int> update_indices(const pc::VideoMemory& memory, int bytes_per_line, Size screen,
                                    bool whole);

    PictureScaler scaler_;
    Size screen_;
    int bytes_per_line_ = 0;
    std::vector<std::uint32_t> cells_;   // the memory the indices were taken from
    std::vector<std::uint8_t> indices_;  // the virtual screen, one index a pixel
    std::vector<std::uint8_t> previous_; // and as it was filtered last
    std::vector<std::uint32_t> full_;    // filtered to the map's size, at full brightness
    Size map_size_;
    std::vector<PixelRect> outlined_; // the pieces outlined last, in window pixels
};

} // namespace host
