// What the window shows for one frame, worked out once for both ways of
// drawing it (the renderer, and the processor straight into the window's
// pixels): where the picture and the map go, at which scale, in which
// colours, and where the outline of the visible window lies on the map.
// Both draw from this alone, so neither can place or colour anything
// differently from the other.
#pragma once

#include "host/picture/picture_layout.h"
#include "host/pixels/frame_pixels.h"
#include "host/pixels/pixel_rect.h"
#include "pc/frame.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace host {

// The map's colours and its outline.
struct MapStyle {
    static constexpr std::uint32_t DIM = 96; // of 255: the map outside the visible window
    static constexpr std::uint32_t BACKGROUND = 0xFF18181Cu;
    static constexpr std::uint32_t FRAME = 0xFF585860u;   // a line round the map
    static constexpr std::uint32_t OUTLINE = 0xFFFFFF55u; // the VGA's yellow
    static constexpr std::uint32_t SHADOW = 0xFF000000u;  // outside the outline
    // The outline's thickness for a map `map_height` pixels high.
    static int thickness(int map_height);
};

// A piece of the visible window on the virtual screen (virtual-screen
// pixels) on a map at `map` (window pixels) of a `screen` sized virtual screen.
PixelRect map_piece_on_window(const PixelRect& piece, const PixelRect& map, Size screen);

// What changes round the map when the outlines of the visible window move
// from `before` to `now` (window pixels): where each was and is, `reach`
// pixels round it; where they are the same pieces and every edge moved only
// a little, the bands along the edges alone.
std::vector<PixelRect> map_outline_changes(const std::vector<PixelRect>& before,
                                           const std::vector<PixelRect>& now, int reach);

struct DrawPlan {
    Size output; // the window's pixels
    Size frame;  // the frame's pixels
    Layout layout;
    XrgbPalette colours{};
    std::uint32_t background = 0xFF000000u; // round the picture (and the map)
    bool map = false;
    Size screen;                     // the virtual screen the map shows
    std::vector<PixelRect> pieces;   // the visible window on it, in its pixels
    std::vector<PixelRect> outlines; // the same pieces on the map, window pixels
    int outline_thickness = 0;
    // What the map may paint, round the map itself: its frame and the
    // outlines reach past its edges, never into the picture.
    PixelRect map_area;
};

// The plan for `frame` in a window of `output` pixels; with the map when
// `map` is asked and the virtual screen is known.
DrawPlan plan_drawing(const pc::FrameInfo& frame, Size screen, bool map, Size output,
                      std::optional<int> fixed_scale);

} // namespace host
