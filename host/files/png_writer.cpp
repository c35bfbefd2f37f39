/*
 * Makes PNG data by two separate routes through libpng. For a palette frame, the pixels are packed
 * into 4-bit rows, and libpng's output callback collects the compressed bytes in a vector in
 * memory. Errors on that route leave libpng by a long jump back into the write function, which
 * frees the libpng structs and returns false with the message in the sink. The ARGB route drops
 * alpha and lets libpng's simplified interface write the file itself, so it needs neither
 * callbacks nor a jump.
 */
#include "host/files/png_writer.h"

#include <csetjmp>
#include <png.h>

namespace host {
namespace {

struct PngSink {
    std::vector<unsigned char>* bytes;
    std::string error; // copied: libpng's message dies with its write struct
};

void append(png_structp png, png_bytep data, png_size_t size) {
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    sink->bytes->insert(sink->bytes->end(), data, data + size);
}

// Empty rather than null: given no flush function, libpng falls back on its own, which takes the
// I/O pointer for a FILE.
void flush(png_structp) {}

// Must not return to libpng, so it jumps to the setjmp in write_png once the message is stored.
void on_error(png_structp png, png_const_charp message) {
    auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
    sink->error = message != nullptr ? message : "libpng failed";
    std::longjmp(png_jmpbuf(png), 1);
}

void on_warning(png_structp, png_const_charp) {}

// Only trivially destructible locals live across setjmp here: the rows and
// the output buffer belong to the caller.
bool write_png(PngSink& sink, int width, int height, const png_color* palette, png_bytep* rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, on_error, on_warning);
    if (png == nullptr) {
        sink.error = "out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        sink.error = "out of memory";
        return false;
    }
    // Zero on the direct call; nonzero when on_error has jumped here, with sink.error already
    // filled.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &sink, append, flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 4,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette, 16);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

std::optional<std::vector<unsigned char>> encode_png(const pc::Frame& frame, std::string& error) {
    // The packing loop reads width * height pixels unchecked, so the size must match exactly.
    if (frame.width <= 0 || frame.height <= 0 ||
        frame.pixels.size() != static_cast<std::size_t>(frame.width) * frame.height) {
        error = "the frame has no picture";
        return std::nullopt;
    }
    png_color palette[16];
    for (int i = 0; i < 16; ++i)
        palette[i] = {frame.palette[i].r, frame.palette[i].g, frame.palette[i].b};

    // Two pixels per byte, the left one in the high nibble.
    const std::size_t row_bytes = (static_cast<std::size_t>(frame.width) + 1) / 2;
    // An odd width leaves the last low nibble 0: 5 pixels take 3 bytes. The zero fill also lets
    // the loop OR nibbles in.
    std::vector<unsigned char> packed(row_bytes * static_cast<std::size_t>(frame.height), 0);
    std::vector<png_bytep> rows(static_cast<std::size_t>(frame.height));
    for (int y = 0; y < frame.height; ++y) {
        unsigned char* row = packed.data() + static_cast<std::size_t>(y) * row_bytes;
        rows[static_cast<std::size_t>(y)] = row;
        const std::uint8_t* src = frame.pixels.data() + static_cast<std::size_t>(y) * frame.width;
        for (int x = 0; x < frame.width; ++x) {
            // The mask keeps each index within the 16 palette entries. Pixels 3 and 10 become
            // 0x3A.
            const unsigned nibble = src[x] & 0x0Fu;
            row[x / 2] |= static_cast<unsigned char>((x & 1) != 0 ? nibble : nibble << 4);
        }
    }

    std::vector<unsigned char> bytes;
    PngSink sink{&bytes, {}};
    if (!write_png(sink, frame.width, frame.height, palette, rows.data())) {
        error = sink.error;
        return std::nullopt;
    }
    return bytes;
}

bool write_rgb_png(const std::string& path, const std::vector<std::uint32_t>& argb, int width,
                   int height, std::string& error) {
    std::vector<unsigned char> rgb(static_cast<std::size_t>(width) *
                                   static_cast<std::size_t>(height) * 3);
    // Stops at the shorter of the two: pixels missing from argb stay black, extra ones are
    // ignored.
    for (std::size_t i = 0; i < rgb.size() / 3 && i < argb.size(); ++i) {
        rgb[3 * i] = static_cast<unsigned char>(argb[i] >> 16);
        rgb[3 * i + 1] = static_cast<unsigned char>(argb[i] >> 8);
        rgb[3 * i + 2] = static_cast<unsigned char>(argb[i]);
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    if (png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), width * 3, nullptr) == 0) {
        error = image.message;
        return false;
    }
    return true;
}

} // namespace host
