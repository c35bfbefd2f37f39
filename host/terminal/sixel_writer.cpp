#include "host/terminal/sixel_writer.h"

#include "host/terminal/pixel_picture.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace host {
namespace {

constexpr int COLOURS = 16;

void append_number(std::string& out, int n) {
    char digits[12];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out.append(digits, end);
}

// `count` sixels of `sixel`, as a repeat where that is shorter.
void append_repeat(std::string& out, char sixel, int count) {
    if (count > 3) {
        out += '!';
        append_number(out, count);
        out += sixel;
    } else {
        out.append(static_cast<std::size_t>(count), sixel);
    }
}

// Sixel colours are percents of full intensity.
int percent(std::uint8_t level) {
    return (level * 100 + 127) / 255;
}

} // namespace

void SixelWriter::scale(int frame_width, int frame_height, int width, int height) {
    if (frame_width == frame_width_ && frame_height == frame_height_ && width == width_ &&
        height == height_)
        return;
    frame_width_ = frame_width;
    frame_height_ = frame_height;
    width_ = width;
    height_ = height;
    columns_.clear();
    const bool empty = frame_width <= 0 || frame_height <= 0;
    for (int x = 0; x < width; ++x) {
        const int source = empty ? 0 : source_under(x, width, frame_width);
        if (columns_.empty() || columns_.back().source != source)
            columns_.push_back({source, x, 0});
        ++columns_.back().count;
    }
    source_rows_.resize(static_cast<std::size_t>(std::max(height, 0)));
    for (int y = 0; y < height; ++y)
        source_rows_[static_cast<std::size_t>(y)] =
            empty ? 0 : source_under(y, height, frame_height);
    bits_.assign(COLOURS * columns_.size(), 0);
}

void SixelWriter::append(const pc::Frame& frame, int top, int bottom, std::string& out) {
    // A frame without its pixels shows colour 0, as scale_frame has it.
    static constexpr std::uint8_t NO_PIXELS[1] = {0};
    const bool whole = frame_width_ > 0 && frame_height_ > 0 &&
                       frame.pixels.size() >= static_cast<std::size_t>(frame_width_) *
                                                  static_cast<std::size_t>(frame_height_);
    const std::uint8_t* pixels = whole ? frame.pixels.data() : NO_PIXELS;
    top = std::clamp(top, 0, height_);
    bottom = std::clamp(bottom, top, height_);

    body_.clear();
    used_ = 0;
    for (int band_top = top; band_top < bottom; band_top += 6) {
        if (band_top > top) body_ += '-';
        append_band(pixels, band_top, std::min(6, bottom - band_top));
    }

    // Background 1: pixels not painted keep what the terminal shows there;
    // every pixel is painted anyway, so no terminal fills the image first.
    out += "\x1bP0;1q\"1;1;";
    append_number(out, width_);
    out += ';';
    append_number(out, bottom - top);
    for (int c = 0; c < COLOURS; ++c) {
        if ((used_ & (1u << c)) == 0) continue;
        const pc::Rgb rgb = frame.palette[static_cast<std::size_t>(c)];
        out += '#';
        append_number(out, c);
        out += ";2;";
        append_number(out, percent(rgb.r));
        out += ';';
        append_number(out, percent(rgb.g));
        out += ';';
        append_number(out, percent(rgb.b));
    }
    out += body_;
    out += "\x1b\\";
}

void SixelWriter::append_band(const std::uint8_t* pixels, int band_top, int rows) {
    const std::size_t runs = columns_.size();
    const std::size_t frame_width = static_cast<std::size_t>(std::max(frame_width_, 1));
    // The band's frame rows, each with the sixel bits of the picture rows it
    // shows: enlarged, two or three picture rows come from one frame row.
    std::array<int, 6> source{};
    std::array<std::uint8_t, 6> row_bits{};
    int sources = 0;
    for (int k = 0; k < rows; ++k) {
        const int row = source_rows_[static_cast<std::size_t>(band_top + k)];
        if (sources == 0 || source[static_cast<std::size_t>(sources - 1)] != row)
            source[static_cast<std::size_t>(sources++)] = row;
        row_bits[static_cast<std::size_t>(sources - 1)] |= static_cast<std::uint8_t>(1u << k);
    }

    std::array<int, COLOURS> first{};
    std::array<int, COLOURS> last{};
    std::array<int, COLOURS> painted{};
    first.fill(static_cast<int>(runs));
    last.fill(-1);
    for (int s = 0; s < sources; ++s) {
        const std::uint8_t* row =
            pixels + static_cast<std::size_t>(source[static_cast<std::size_t>(s)]) * frame_width;
        const std::uint8_t bits = row_bits[static_cast<std::size_t>(s)];
        for (std::size_t i = 0; i < runs; ++i) {
            const unsigned c = row[columns_[i].source] & 15u;
            bits_[c * runs + i] |= bits;
            first[c] = std::min(first[c], static_cast<int>(i));
            last[c] = std::max(last[c], static_cast<int>(i));
            painted[c] += columns_[i].count;
        }
    }

    // The ground: the most common colour, over every pixel of the band.
    int ground = 0;
    for (int c = 1; c < COLOURS; ++c)
        if (painted[static_cast<std::size_t>(c)] > painted[static_cast<std::size_t>(ground)])
            ground = c;
    const char all_rows = static_cast<char>('?' + (1 << rows) - 1);
    used_ = static_cast<std::uint16_t>(used_ | 1u << ground);
    body_ += '#';
    append_number(body_, ground);
    append_repeat(body_, all_rows, width_);

    for (int c = 0; c < COLOURS; ++c) {
        const std::size_t colour = static_cast<std::size_t>(c);
        if (last[colour] < 0) continue;
        used_ = static_cast<std::uint16_t>(used_ | 1u << c);
        std::uint8_t* bits = bits_.data() + colour * runs;
        const std::size_t from = static_cast<std::size_t>(first[colour]);
        const std::size_t to = static_cast<std::size_t>(last[colour]) + 1;
        if (c != ground) {
            // Back to the band's left edge; unset sixels before the first
            // pixel of the colour, then its sixels up to its last.
            body_ += "$#";
            append_number(body_, c);
            char sixel = '?';
            int count = columns_[from].first;
            for (std::size_t i = from; i < to; ++i) {
                const char next = static_cast<char>('?' + bits[i]);
                if (next != sixel) {
                    append_repeat(body_, sixel, count);
                    sixel = next;
                    count = 0;
                }
                count += columns_[i].count;
            }
            append_repeat(body_, sixel, count);
        }
        std::fill(bits + from, bits + to, std::uint8_t{0});
    }
}

} // namespace host
