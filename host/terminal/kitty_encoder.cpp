#include "host/terminal/kitty_encoder.h"

#include <stdexcept>
#include <zlib.h>

namespace host {

void append_base64(std::string& out, const std::uint8_t* data, std::size_t size) {
    static constexpr char DIGITS[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        const std::uint32_t v = static_cast<std::uint32_t>(data[i]) << 16 |
                                static_cast<std::uint32_t>(data[i + 1]) << 8 | data[i + 2];
        out += DIGITS[v >> 18];
        out += DIGITS[(v >> 12) & 63];
        out += DIGITS[(v >> 6) & 63];
        out += DIGITS[v & 63];
    }
    if (i < size) {
        const bool two = i + 1 < size;
        const std::uint32_t v = static_cast<std::uint32_t>(data[i]) << 16 |
                                (two ? static_cast<std::uint32_t>(data[i + 1]) << 8 : 0u);
        out += DIGITS[v >> 18];
        out += DIGITS[(v >> 12) & 63];
        out += two ? DIGITS[(v >> 6) & 63] : '=';
        out += '=';
    }
}

void KittyEncoder::encode_image(const std::vector<std::uint8_t>& pixels, int width, int height,
                                const pc::Palette16& palette, std::string& out) {
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    rgb_.resize(count * 3);
    for (std::size_t i = 0; i < count; ++i) {
        const pc::Rgb c = palette[pixels[i] & 15u];
        rgb_[3 * i] = c.r;
        rgb_[3 * i + 1] = c.g;
        rgb_[3 * i + 2] = c.b;
    }
    uLongf size = compressBound(static_cast<uLong>(rgb_.size()));
    compressed_.resize(size);
    // The fastest level: the pictures are runs of a few colours, which any
    // level packs well.
    if (compress2(compressed_.data(), &size, rgb_.data(), static_cast<uLong>(rgb_.size()),
                  Z_BEST_SPEED) != Z_OK)
        throw std::runtime_error("zlib could not compress a frame");
    std::string payload;
    payload.reserve((size + 2) / 3 * 4);
    append_base64(payload, compressed_.data(), size);

    for (std::size_t at = 0; at < payload.size() || at == 0; at += KITTY_CHUNK) {
        const bool last = at + KITTY_CHUNK >= payload.size();
        out += "\x1b_G";
        if (at == 0) {
            out += "a=T,f=24,o=z,q=2,C=1,i=" + std::to_string(KITTY_IMAGE_ID) +
                   ",p=" + std::to_string(KITTY_IMAGE_ID) + ",s=" + std::to_string(width) +
                   ",v=" + std::to_string(height) + ',';
        }
        out += last ? "m=0" : "m=1";
        // Every chunk, so that no terminal answers any of them on the keyboard.
        out += at == 0 ? ";" : ",q=2;";
        out.append(payload, at, KITTY_CHUNK);
        out += "\x1b\\";
    }
}

} // namespace host
