#include "host/terminal/kitty_view.h"

#include "pc/displayed_screen.h"

#include <algorithm>

namespace host {

PictureCells picture_cells(const TerminalSize& size, const CellPixels& cell) {
    const PixelLayout pixels = fit_pixels(size, cell, false);
    const int columns = std::max(size.columns, 1);
    const int rows = std::max(size.rows, 1);
    PictureCells cells;
    // The side that bounds the picture is whole cells already; the other is
    // rounded to the nearest, so that the shape is 4:3 within half a cell.
    cells.columns = std::clamp((pixels.width + cell.width / 2) / cell.width, 1, columns);
    cells.rows = std::clamp((pixels.height + cell.height / 2) / cell.height, 1, rows);
    cells.left = (columns - cells.columns) / 2;
    cells.top = (rows - cells.rows) / 2;
    return cells;
}

std::optional<ImageRect> view_in_virtual_screen(const pc::FrameInfo& frame) {
    if (!frame.panning_uniform || frame.width <= 0 || frame.height <= 0) return std::nullopt;
    // The adapter restarts at address 0 after the line compare's scan line.
    const long long last_line = static_cast<long long>(frame.height - 1) * frame.scan_lines_per_row;
    if (last_line > frame.line_compare) return std::nullopt;
    const pc::VirtualScreen screen = pc::virtual_screen_at(frame.bytes_per_line);
    if (screen.width <= 0 || screen.height <= 0) return std::nullopt;
    const ImageRect view{frame.start_address % frame.bytes_per_line * 8 + frame.pel_panning,
                         frame.start_address / frame.bytes_per_line, frame.width, frame.height};
    if (view.x + view.width > screen.width || view.y + view.height > screen.height)
        return std::nullopt;
    return view;
}

} // namespace host
