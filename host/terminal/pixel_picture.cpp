#include "host/terminal/pixel_picture.h"

#include <algorithm>

namespace host {

CellPixels cell_pixels(const TerminalSize& size, const CellPixels& reported) {
    if (reported.width > 0 && reported.height > 0) return reported;
    if (size.pixel_width > 0 && size.pixel_height > 0 && size.columns > 0 && size.rows > 0) {
        const CellPixels from_window{size.pixel_width / size.columns,
                                     size.pixel_height / size.rows};
        // The division rounds down, so a window reported as 50 pixels wide over 80 columns gives 0
        // and is passed over.
        if (from_window.width > 0 && from_window.height > 0) return from_window;
    }
    return USUAL_CELL;
}

PixelLayout fit_pixels(const TerminalSize& size, const CellPixels& cell, bool keep_last_row) {
    const int columns = std::max(size.columns, 1);
    // A terminal of a single row keeps that row even when the last one should stay free.
    const int rows = std::max(keep_last_row ? size.rows - 1 : size.rows, 1);
    // In 64-bit: a terminal may claim 65535 cells of 65535 pixels.
    const long long area_width = static_cast<long long>(columns) * cell.width;
    const long long area_height = static_cast<long long>(rows) * cell.height;
    // Width is tried first, then height if the result is too tall. 80 × 24 cells of 10 × 20 pixels
    // give 800 × 480; 800 would need a height of 600, so the picture becomes 640 × 480.
    long long width = std::min<long long>(area_width, WIDEST_PICTURE);
    long long height = width * 3 / 4;
    if (height > area_height) {
        height = area_height;
        width = height * 4 / 3;
    }
    PixelLayout layout;
    layout.width = static_cast<int>(std::max<long long>(width, 1));
    layout.height = static_cast<int>(std::max<long long>(height, 1));
    // Rounded up, since a partly covered cell is still occupied: 645 pixels over cells of 10 take
    // 65 columns.
    const int picture_columns = static_cast<int>((layout.width + cell.width - 1) / cell.width);
    const int picture_rows = static_cast<int>((layout.height + cell.height - 1) / cell.height);
    layout.left = std::max(0, (columns - picture_columns) / 2);
    layout.top = std::max(0, (rows - picture_rows) / 2);
    return layout;
}

void scale_frame(const pc::Frame& frame, int width, int height, std::vector<std::uint8_t>& out) {
    out.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    if (frame.width <= 0 || frame.height <= 0) {
        std::fill(out.begin(), out.end(), std::uint8_t{0});
        return;
    }
    std::vector<int> source_x(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x)
        source_x[static_cast<std::size_t>(x)] = source_under(x, width, frame.width);
    int previous_sy = -1;
    for (int y = 0; y < height; ++y) {
        const int sy = source_under(y, height, frame.height);
        std::uint8_t* to =
            out.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        if (sy == previous_sy) {
            // Enlarged: the row above came from the same frame row.
            std::copy_n(to - width, width, to);
            continue;
        }
        previous_sy = sy;
        const std::uint8_t* row = frame.pixels.data() + static_cast<std::size_t>(sy) *
                                                            static_cast<std::size_t>(frame.width);
        for (int x = 0; x < width; ++x) to[x] = row[source_x[static_cast<std::size_t>(x)]];
    }
}

} // namespace host
