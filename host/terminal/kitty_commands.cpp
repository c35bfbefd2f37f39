#include "host/terminal/kitty_commands.h"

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

void append_kitty_command(std::string& out, std::string_view keys) {
    out += "\x1b_G";
    out += keys;
    out += ",q=2\x1b\\";
}

KittyPayloadWriter::KittyPayloadWriter(const Compression& compression)
    : zlib_(std::make_unique<z_stream>()) {
    if (deflateInit2(zlib_.get(), compression.level, Z_DEFLATED, 15, 8, compression.strategy) !=
        Z_OK)
        throw std::runtime_error("zlib could not start a compression");
}

KittyPayloadWriter::~KittyPayloadWriter() {
    deflateEnd(zlib_.get());
}

void KittyPayloadWriter::append(std::string& out, std::string_view keys, const std::uint8_t* data,
                                std::size_t size) {
    // Reset, not made anew: a new stream would allocate and clear its
    // window and tables, which costs more than a small rectangle's
    // compression.
    z_stream& z = *zlib_;
    deflateReset(&z);
    compressed_.resize(deflateBound(&z, static_cast<uLong>(size)));
    // Not const in zlib.h without ZLIB_CONST; deflate only reads it.
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = compressed_.data();
    z.avail_out = static_cast<uInt>(compressed_.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END)
        throw std::runtime_error("zlib could not compress an image");
    const std::size_t packed = z.total_out;
    base64_.clear();
    base64_.reserve((packed + 2) / 3 * 4);
    append_base64(base64_, compressed_.data(), packed);

    const bool chunked = base64_.size() > KITTY_CHUNK;
    for (std::size_t at = 0; at < base64_.size() || at == 0; at += KITTY_CHUNK) {
        const bool last = at + KITTY_CHUNK >= base64_.size();
        out += "\x1b_G";
        if (at == 0) {
            out += keys;
            out += ',';
        }
        // A command in one chunk needs no m: its absence ends the image.
        if (chunked) out += last ? "m=0," : "m=1,";
        // Every chunk, so that no terminal answers any of them.
        out += "q=2;";
        out.append(base64_, at, KITTY_CHUNK);
        out += "\x1b\\";
    }
}

} // namespace host
