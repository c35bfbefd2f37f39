#include "host/terminal/pixel_screen.h"

#include "host/terminal/screen.h"

namespace host {

PixelScreen::PixelScreen(TerminalGraphics graphics) : graphics_(graphics) {
    if (graphics_ == TerminalGraphics::Sixel) sixel_.emplace();
}

void PixelScreen::encode(const pc::Frame& frame, const TerminalSize& size, const CellPixels& cell,
                         std::string& out) {
    // A sixel image that reaches the last row scrolls the screen; a kitty
    // image is placed without moving the cursor.
    const PixelLayout layout = fit_pixels(size, cell, graphics_ == TerminalGraphics::Sixel);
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
    if (sixel_)
        sixel_->encode(scaled_, layout.width, layout.height, frame.palette, out);
    else
        kitty_.encode(scaled_, layout.width, layout.height, frame.palette, out);
    out += END_SYNCHRONIZED_UPDATE;
}

} // namespace host
