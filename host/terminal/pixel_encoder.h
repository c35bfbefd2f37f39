// Frames in true pixels: the frame scaled to the picture's size and sent as
// an image (sixel or kitty, below), only when the frame or the layout
// changed.
#pragma once

#include "host/terminal/frame_encoder.h"
#include "host/terminal/pixel_picture.h"
#include "pc/frame.h"

#include <cstdint>
#include <string>
#include <vector>

namespace host {

class PixelEncoder : public FrameEncoder {
public:
    void invalidate() override { valid_ = false; }
    // On a terminal of `size` whose cells are what it reported (or what its
    // window size gives).
    void encode(const pc::Frame& frame, const TerminalSize& size, std::string& out) override;
    bool last_was_full() const override { return last_was_full_; }

    bool valid() const { return valid_; }
    const PixelLayout& layout() const { return layout_; }

    // Appends the image of a `width` × `height` picture of palette indices
    // 0 to 15, in the sixteen colours of `palette`, at the cursor.
    virtual void encode_image(const std::vector<std::uint8_t>& pixels, int width, int height,
                              const pc::Palette16& palette, std::string& out) = 0;

protected:
    // `keep_last_row`: an image that reaches the last row scrolls the screen.
    PixelEncoder(const CellPixels& reported_cell, bool keep_last_row)
        : reported_cell_(reported_cell), keep_last_row_(keep_last_row) {}

private:
    CellPixels reported_cell_;
    bool keep_last_row_;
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
