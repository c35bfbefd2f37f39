#include "host/terminal/sixel_encoder.h"

#include "host/terminal/synchronized_update.h"

#include <algorithm>
#include <cstring>

namespace host {

bool SixelEncoder::same_view(const pc::Frame& frame) const {
    return frame.width == shown_.width && frame.height == shown_.height &&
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
        append_cell_rows(frame, 0, (layout.height + cell.height - 1) / cell.height, out);
    else
        append_changed_rows(frame, out);
    out += END_SYNCHRONIZED_UPDATE;

    shown_ = frame;
    shown_pixels_ = frame.pixels;
}

void SixelEncoder::append_changed_rows(const pc::Frame& frame, std::string& out) {
    const std::size_t width = static_cast<std::size_t>(frame.width);
    changed_.assign(static_cast<std::size_t>(frame.height), false);
    for (std::size_t row = 0; row < changed_.size(); ++row)
        changed_[row] = std::memcmp(frame.pixels.data() + row * width,
                                    shown_pixels_.data() + row * width, width) != 0;

    // Whole rows of cells: a terminal that keeps images by the cells they
    // cover then drops no part of the picture under a partly covered one.
    // Runs of them one unchanged row apart go as one image, as the row costs
    // about what a new image's heading does.
    const int height = layout_.height;
    const int rows = (height + cell_.height - 1) / cell_.height;
    int first = -1;
    int last = -1;
    for (int row = 0; row < rows; ++row) {
        const int end = std::min(height, (row + 1) * cell_.height);
        bool changed = false;
        for (int y = row * cell_.height; y < end && !changed; ++y)
            changed = changed_[static_cast<std::size_t>(source_under(y, height, frame.height))];
        if (!changed) continue;
        if (first >= 0 && row - last > 2) {
            append_cell_rows(frame, first, last + 1, out);
            first = -1;
        }
        if (first < 0) first = row;
        last = row;
    }
    if (first >= 0) append_cell_rows(frame, first, last + 1, out);
}

void SixelEncoder::append_cell_rows(const pc::Frame& frame, int first, int end, std::string& out) {
    out += "\x1b[" + std::to_string(layout_.top + first + 1) + ';' +
           std::to_string(layout_.left + 1) + 'H';
    writer_.append(frame, first * cell_.height, std::min(layout_.height, end * cell_.height), out);
}

} // namespace host
