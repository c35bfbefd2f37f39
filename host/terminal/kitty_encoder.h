// Frames as images in the kitty graphics protocol: the picture's RGB pixels,
// zlib-compressed, base64 in chunks, placed at the cursor.
#pragma once

#include "host/terminal/pixel_encoder.h"
#include "pc/frame.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// The one image (and placement) the display keeps on the screen.
inline constexpr int KITTY_IMAGE_ID = 1;
// Deletes that image; terminals without the protocol ignore it.
inline constexpr std::string_view KITTY_DELETE = "\x1b_Ga=d,d=I,i=1,q=2\x1b\\";
// Base64 bytes per chunk, as the protocol allows at most.
inline constexpr std::size_t KITTY_CHUNK = 4096;

void append_base64(std::string& out, const std::uint8_t* data, std::size_t size);

// Ends an image's command (an APC string, which CAN may not end) cut off
// half way.
inline constexpr std::string_view KITTY_END_STRING = "\x1b\\";

class KittyEncoder final : public PixelEncoder {
public:
    // The image is placed without moving the cursor: every row is drawn.
    explicit KittyEncoder(const CellPixels& reported_cell = {})
        : PixelEncoder(reported_cell, false) {}

    // The commands that transmit and show the picture, replacing the one
    // shown. The terminal is asked not to answer (q=2) and not to move the
    // cursor.
    void encode_image(const std::vector<std::uint8_t>& pixels, int width, int height,
                      const pc::Palette16& palette, std::string& out) override;

    std::string_view cut_off_end() const override { return KITTY_END_STRING; }
    // The image goes with the alternate screen in every kitty-protocol
    // terminal; deleted as well, so that none is left behind in one that
    // keeps it.
    std::string_view farewell() const override { return KITTY_DELETE; }

private:
    std::vector<std::uint8_t> rgb_;
    std::vector<std::uint8_t> compressed_;
};

} // namespace host
