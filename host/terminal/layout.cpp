#include "host/terminal/layout.h"

#include <algorithm>
#include <cmath>

namespace host {

double cell_aspect(const TerminalSize& size) {
    constexpr double USUAL = 2.0;
    if (size.pixel_width <= 0 || size.pixel_height <= 0 || size.columns <= 0 || size.rows <= 0)
        return USUAL;
    const double cell_width = static_cast<double>(size.pixel_width) / size.columns;
    const double cell_height = static_cast<double>(size.pixel_height) / size.rows;
    const double aspect = cell_height / cell_width;
    // Some terminals report nonsense (the pixel size of another window, or
    // one pixel per cell): only the shape of a readable font is believed.
    const bool plausible = cell_width >= 3 && cell_height >= 6 && aspect >= 1.0 && aspect <= 3.0;
    return plausible ? aspect : USUAL;
}

CellBound cells_for_frame(int frame_width, int frame_height) {
    return {std::max(frame_width, 1), std::max((frame_height + 1) / 2, 1)};
}

PictureLayout fit_picture(const TerminalSize& size, double aspect, const CellBound& bound) {
    const int terminal_columns = std::max(size.columns, 1);
    const int terminal_rows = std::max(size.rows, 1);
    // Fitted within the bound, centred on the whole terminal.
    const int columns = std::min(terminal_columns, std::max(bound.columns, 1));
    const int rows = std::min(terminal_rows, std::max(bound.rows, 1));
    const double cell = cell_aspect(size);

    // Full width first; if that is too tall, full height.
    PictureLayout layout;
    const double rows_for_width = columns / aspect / cell;
    if (std::lround(rows_for_width) <= rows) {
        layout.columns = columns;
        layout.rows = static_cast<int>(std::lround(rows_for_width));
    } else {
        layout.rows = rows;
        layout.columns = static_cast<int>(std::lround(rows * cell * aspect));
    }
    layout.columns = std::clamp(layout.columns, 1, columns);
    layout.rows = std::clamp(layout.rows, 1, rows);
    layout.left = (terminal_columns - layout.columns) / 2;
    layout.top = (terminal_rows - layout.rows) / 2;
    return layout;
}

} // namespace host
