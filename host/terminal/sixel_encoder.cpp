#include "host/terminal/sixel_encoder.h"

#include "host/terminal/synchronized_update.h"

#include <algorithm>
#include <cstring>

namespace host {

bool SixelEncoder::same_view(const pc::Frame& frame) const {
    // Rows are compared only in a frame that has them all.
    const bool rows = frame.width > 0 && frame.height > 0 &&
                      frame.pixels.size() == static_cast<std::size_t>(frame.width) *
                                                 static_cast<std::size_t>(frame.height);
    return rows && frame.width == shown_.width && frame.height == shown_.height &&
           frame.pixels.size() == shown_pixels_.size() && frame.palette == shown_.palette &&
           frame.start_address == shown_.start_address && frame.pel_panning == shown_.pel_panning;
}

void SixelEncoder::encode(const pc::Frame& frame, const TerminalSize& size, std::string& out) {
    const CellPixels cell = cell_pixels(size, reported_cell_);
    // A sixel image that reaches the last row scrolls the screen.
    const PixelLayout layout = fit_pixels(size, cell, true);
    const bool redraw = !valid_ || layout != layout_ || cell != cell_;
    const bool whole = redraw || !same_view(frame);
    if (!whole && frame.pixels == shown_pixels_) return;
    layout_ = layout;
    cell_ = cell;
    valid_ = true;
    last_was_full_ = redraw;
    writer_.scale(frame.width, frame.height, layout.width, layout.height);

    out += BEGIN_SYNCHRONIZED_UPDATE;
    // Cleared in the default colours: outside the picture the terminal keeps
    // its own background.
    if (redraw) out += "\x1b[0m\x1b[2J";
    if (whole)
        append_cells(frame,
                     {0, 0, (layout.width + cell.width - 1) / cell.width,
                      (layout.height + cell.height - 1) / cell.height},
                     out);
    else
        append_changed_cells(frame, out);
    out += END_SYNCHRONIZED_UPDATE;

    shown_ = frame;
    shown_pixels_ = frame.pixels;
}

// Images start and end at cells' edges: a terminal that keeps images by the
// cells they cover then drops no part of the picture under a partly covered
// cell. Changed cells a little apart go in one image, as the cells between
// cost less than a new image's heading and colours: one row of cells, or a
// few columns, whose plain ground is a single run.
constexpr int ROWS_BRIDGED = 1;
constexpr int COLUMNS_BRIDGED = 4;

void SixelEncoder::append_changed_cells(const pc::Frame& frame, std::string& out) {
    const std::size_t width = static_cast<std::size_t>(frame.width);
    changed_rows_.resize(static_cast<std::size_t>(frame.height));
    for (std::size_t row = 0; row < changed_rows_.size(); ++row)
        changed_rows_[row] = std::memcmp(frame.pixels.data() + row * width,
                                         shown_pixels_.data() + row * width, width) != 0;

    const int height = layout_.height;
    const int rows = (height + cell_.height - 1) / cell_.height;
    int first = -1;
    int last = -1;
    for (int row = 0; row < rows; ++row) {
        const int end = std::min(height, (row + 1) * cell_.height);
        bool changed = false;
        for (int y = row * cell_.height; y < end && !changed; ++y)
            changed =
                changed_rows_[static_cast<std::size_t>(source_under(y, height, frame.height))];
        if (!changed) continue;
        if (first >= 0 && row - last > ROWS_BRIDGED + 1) {
            append_changed_columns(frame, first, last + 1, out);
            first = -1;
        }
        if (first < 0) first = row;
        last = row;
    }
    if (first >= 0) append_changed_columns(frame, first, last + 1, out);
}

void SixelEncoder::append_changed_columns(const pc::Frame& frame, int first, int end,
                                          std::string& out) {
    // The frame columns that changed in the frame rows these cells show.
    const int height = layout_.height;
    const int top = source_under(first * cell_.height, height, frame.height);
    const int bottom =
        source_under(std::min(height, end * cell_.height) - 1, height, frame.height) + 1;
    const std::size_t width = static_cast<std::size_t>(frame.width);
    changed_columns_before_.assign(width + 1, 0);
    for (int row = top; row < bottom; ++row) {
        if (!changed_rows_[static_cast<std::size_t>(row)]) continue;
        const std::uint8_t* now = frame.pixels.data() + static_cast<std::size_t>(row) * width;
        const std::uint8_t* shown = shown_pixels_.data() + static_cast<std::size_t>(row) * width;
        for (std::size_t x = 0; x < width; ++x)
            if (now[x] != shown[x]) changed_columns_before_[x + 1] = 1;
    }
    for (std::size_t x = 0; x < width; ++x)
        changed_columns_before_[x + 1] += changed_columns_before_[x];

    const int picture_width = layout_.width;
    const int columns = (picture_width + cell_.width - 1) / cell_.width;
    int from = -1;
    int last = -1;
    for (int column = 0; column < columns; ++column) {
        const int left = source_under(column * cell_.width, picture_width, frame.width);
        const int right = source_under(std::min(picture_width, (column + 1) * cell_.width) - 1,
                                       picture_width, frame.width);
        if (changed_columns_before_[static_cast<std::size_t>(right) + 1] ==
            changed_columns_before_[static_cast<std::size_t>(left)])
            continue;
        if (from >= 0 && column - last > COLUMNS_BRIDGED + 1) {
            append_cells(frame, {from, first, last + 1, end}, out);
            from = -1;
        }
        if (from < 0) from = column;
        last = column;
    }
    if (from >= 0) append_cells(frame, {from, first, last + 1, end}, out);
}

void SixelEncoder::append_cells(const pc::Frame& frame, const PictureArea& cells,
                                std::string& out) {
    out += "\x1b[" + std::to_string(layout_.top + cells.top + 1) + ';' +
           std::to_string(layout_.left + cells.left + 1) + 'H';
    writer_.append(frame,
                   {cells.left * cell_.width, cells.top * cell_.height,
                    std::min(layout_.width, cells.right * cell_.width),
                    std::min(layout_.height, cells.bottom * cell_.height)},
                   out);
}

} // namespace host
