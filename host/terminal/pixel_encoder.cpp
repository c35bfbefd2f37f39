#include "host/terminal/pixel_encoder.h"

#include "host/terminal/synchronized_update.h"

namespace host {

void PixelEncoder::encode(const pc::Frame& frame, const TerminalSize& size, std::string& out) {
    const CellPixels cell = cell_pixels(size, reported_cell_);
    const PixelLayout layout = fit_pixels(size, cell, keep_last_row_);
    const bool redraw = !valid_ || layout != layout_;
    if (!redraw && frame.width == shown_width_ && frame.pixels == shown_pixels_ &&
        frame.palette == shown_palette_)
        return;
    layout_ = layout;
    shown_pixels_ = frame.pixels;
    shown_palette_ = frame.palette;
    shown_width_ = frame.width;
    valid_ = true;
    last_was_full_ = redraw;

    out += BEGIN_SYNCHRONIZED_UPDATE;
    // Cleared in the default colours: outside the picture the terminal keeps
    // its own background.
    if (redraw) out += "\x1b[0m\x1b[2J";
    out += "\x1b[" + std::to_string(layout.top + 1) + ';' + std::to_string(layout.left + 1) + 'H';
    scale_frame(frame, layout.width, layout.height, scaled_);
    encode_image(scaled_, layout.width, layout.height, frame.palette, out);
    out += END_SYNCHRONIZED_UPDATE;
}

} // namespace host
