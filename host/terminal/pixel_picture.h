// The picture in true pixels (sixel or kitty graphics): as large as the
// terminal's text area allows in the 4:3 shape of the monitor, placed at a
// cell, and the frame scaled to it.
#pragma once

#include "host/terminal/layout.h"
#include "pc/frame.h"

#include <cstdint>
#include <vector>

namespace host {

// A cell in pixels, as the terminal reported it (0 where it did not).
struct CellPixels {
    int width = 0;
    int height = 0;
    bool operator==(const CellPixels&) const = default;
};

// Assumed where a terminal reports no pixel size at all.
inline constexpr CellPixels USUAL_CELL{10, 20};
// The widest picture drawn, however large the terminal: three times the
// widest mode, so that the bytes and the memory a frame takes stay bounded.
inline constexpr int WIDEST_PICTURE = 1920;

struct PixelLayout {
    int left = 0; // the cell of the picture's top left corner, 0-based
    int top = 0;
    int width = 0; // pixels
    int height = 0;
    bool operator==(const PixelLayout&) const = default;
};

// The cell size: the terminal's answer, else the window size in pixels over
// the cells, else USUAL_CELL.
CellPixels cell_pixels(const TerminalSize& size, const CellPixels& reported);

// The largest 4:3 picture within the text area, centred, starting at a cell.
// With `keep_last_row` the last row stays free: a sixel image that reaches
// it scrolls the screen.
PixelLayout fit_pixels(const TerminalSize& size, const CellPixels& cell, bool keep_last_row);

// The frame pixel (column or row, of `source_size`) under the centre of
// picture pixel `i` of `size`: nearest neighbour, in 64 bits for any size.
inline int source_under(int i, int size, int source_size) {
    return static_cast<int>((2LL * i + 1) * source_size / (2LL * size));
}

// The frame scaled to `width` × `height` (each target pixel the frame pixel
// under its centre): palette indices, row by row.
void scale_frame(const pc::Frame& frame, int width, int height, std::vector<std::uint8_t>& out);

} // namespace host
