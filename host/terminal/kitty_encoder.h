// Images in the kitty graphics protocol: the picture's RGB pixels,
// zlib-compressed, base64 in chunks, placed at the cursor.
#pragma once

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

class KittyEncoder {
public:
    // Appends the commands that transmit and show a `width` × `height`
    // picture of palette indices at the cursor, replacing the one shown.
    // The terminal is asked not to answer (q=2) and not to move the cursor.
    void encode(const std::vector<std::uint8_t>& pixels, int width, int height,
                const pc::Palette16& palette, std::string& out);

private:
    std::vector<std::uint8_t> rgb_;
    std::vector<std::uint8_t> compressed_;
};

} // namespace host
