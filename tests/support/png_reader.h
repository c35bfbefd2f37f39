// Reads a PNG back with libpng for the tests: header, palette and the
// pixels as one index per byte.
#pragma once

#include <array>
#include <csetjmp>
#include <cstdio>
#include <optional>
#include <png.h>
#include <string>
#include <vector>

namespace test_png {

// Loads an image file into memory as palette entries and rows of pixel bytes. read_file() checks
// the signature, creates the libpng structures and hands them to detail::read(), which does the
// decoding. Cleanup stays in read_file(), so the structures and the file are released whether
// decoding succeeds or not.
struct Image {
    int width = 0;
    int height = 0;
    int bit_depth = 0;
    int color_type = 0;
    std::vector<std::array<unsigned char, 3>> palette;
    std::vector<unsigned char> pixels; // width * height palette indices
};

namespace detail {
struct Read {
    std::FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
};
// Plain data only across setjmp; the caller owns the image.
inline bool read(Read& r, Image& image, std::vector<png_bytep>& rows) {
    // libpng reports errors by jumping back here, with a non-zero result. The vectors belong to
    // the caller, so the jump skips no destructor of theirs.
    if (setjmp(png_jmpbuf(r.png)) != 0) return false;
    png_init_io(r.png, r.file);
    png_read_info(r.png, r.info);
    png_uint_32 w = 0, h = 0;
    int depth = 0, type = 0, interlace = 0, compression = 0, filter = 0;
    png_get_IHDR(r.png, r.info, &w, &h, &depth, &type, &interlace, &compression, &filter);
    image.width = static_cast<int>(w);
    image.height = static_cast<int>(h);
    image.bit_depth = depth;
    image.color_type = type;
    png_colorp palette = nullptr;
    int entries = 0;
    if (png_get_PLTE(r.png, r.info, &palette, &entries) != 0)
        for (int i = 0; i < entries; ++i)
            image.palette.push_back({palette[i].red, palette[i].green, palette[i].blue});
    // Must precede png_read_update_info(), so that the row size below counts unpacked pixels: ten
    // 4-bit pixels take 5 bytes packed, 10 unpacked.
    if (depth < 8) png_set_packing(r.png); // one index per byte
    png_read_update_info(r.png, r.info);
    const std::size_t row_bytes = png_get_rowbytes(r.png, r.info);
    image.pixels.assign(row_bytes * h, 0);
    rows.resize(h);
    // These pointers lead into image.pixels, which must not be resized until the rows are read.
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = image.pixels.data() + y * row_bytes;
    png_read_image(r.png, rows.data());
    png_read_end(r.png, nullptr);
    return true;
}
} // namespace detail

inline std::optional<Image> read_file(const std::string& path) {
    detail::Read r;
    r.file = std::fopen(path.c_str(), "rb");
    if (r.file == nullptr) return std::nullopt;
    unsigned char signature[8] = {};
    if (std::fread(signature, 1, 8, r.file) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
        std::fclose(r.file);
        return std::nullopt;
    }
    // libpng has not been told that 8 bytes were consumed, so it expects the signature again.
    std::rewind(r.file);
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    r.info = png_create_info_struct(r.png);
    Image image;
    std::vector<png_bytep> rows;
    const bool ok = detail::read(r, image, rows);
    png_destroy_read_struct(&r.png, &r.info, nullptr);
    std::fclose(r.file);
    // An error midway may leave the image partly filled, so it is dropped.
    if (!ok) return std::nullopt;
    return image;
}

} // namespace test_png
