// What goes to the terminal for each frame in true pixels: the frame scaled
// to the picture's size and sent as a sixel or kitty image, only when the
// frame or the layout changed.
#pragma once

#include "host/app/options.h"
#include "host/terminal/kitty_encoder.h"
#include "host/terminal/pixel_picture.h"
#include "host/terminal/sixel_encoder.h"
#include "pc/frame.h"

#include <optional>
#include <string>
#include <vector>

namespace host {

class PixelScreen {
public:
    // `graphics`: Sixel or Kitty.
    explicit PixelScreen(TerminalGraphics graphics);

    // The terminal no longer shows what was sent: the next frame clears and
    // draws all.
    void invalidate() { valid_ = false; }
    bool valid() const { return valid_; }

    // Appends the update for `frame` on a terminal of `size` whose cells are
    // `cell`; nothing when the same picture is shown already.
    void encode(const pc::Frame& frame, const TerminalSize& size, const CellPixels& cell,
                std::string& out);

    bool last_was_full() const { return last_was_full_; }
    const PixelLayout& layout() const { return layout_; }
    TerminalGraphics graphics() const { return graphics_; }

private:
    TerminalGraphics graphics_;
    std::optional<SixelEncoder> sixel_;
    KittyEncoder kitty_;
    bool valid_ = false;
    bool last_was_full_ = false;
    PixelLayout layout_;
    // What was sent last: the frame's pixels and palette.
    std::vector<std::uint8_t> shown_pixels_;
    pc::Palette16 shown_palette_{};
    int shown_width_ = 0;
    std::vector<std::uint8_t> scaled_;
};

} // namespace host
