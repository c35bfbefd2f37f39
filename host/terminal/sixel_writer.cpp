#include "host/terminal/sixel_writer.h"

#include "host/terminal/pixel_picture.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>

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

void SixelWriter::append(const pc::Frame& frame, const PictureArea& area, std::string& out) {
    const int left = std::clamp(area.left, 0, width_);
    const int right = std::clamp(area.right, left, width_);
    const int top = std::clamp(area.top, 0, height_);
    const int bottom = std::clamp(area.bottom, top, height_);
    area_columns_.clear();
    for (const Columns& c : columns_) {
        const int from = std::max(c.first, left);
        const int to = std::min(c.first + c.count, right);
        if (from < to) area_columns_.push_back({c.source, from - left, to - from});
    }
    area_width_ = right - left;

    // A frame without all its pixels shows colour 0, as scale_frame has it.
    const std::size_t frame_width = static_cast<std::size_t>(std::max(frame_width_, 1));
    const bool whole = frame_width_ > 0 && frame_height_ > 0 &&
                       frame.pixels.size() >= frame_width * static_cast<std::size_t>(frame_height_);
    if (!whole) no_pixels_.assign(frame_width, 0);
    const std::uint8_t* pixels = whole ? frame.pixels.data() : no_pixels_.data();

    body_.clear();
    used_ = 0;
    for (int band_top = top; band_top < bottom; band_top += 6) {
        if (band_top > top) body_ += '-';
        append_band(pixels, whole ? frame_width : 0, band_top, std::min(6, bottom - band_top));
    }

    // Background 1: pixels not painted keep what the terminal shows there;
    // every pixel is painted anyway, so no terminal fills the image first.
    out += "\x1bP0;1q\"1;1;";
    append_number(out, area_width_);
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

void SixelWriter::append_band(const std::uint8_t* pixels, std::size_t row_stride, int band_top,
                              int rows) {
    const std::vector<Columns>& columns = area_columns_;
    const std::size_t runs = columns.size();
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

    std::uint8_t* const all_bits = bits_.data();
    const Columns* const column = columns.data();
    unsigned present = 0;
    for (int s = 0; s < sources; ++s) {
        const std::uint8_t* row =
            pixels + static_cast<std::size_t>(source[static_cast<std::size_t>(s)]) * row_stride;
        const std::uint8_t bits = row_bits[static_cast<std::size_t>(s)];
        for (std::size_t i = 0; i < runs; ++i) {
            const unsigned c = row[column[i].source] & 15u;
            all_bits[c * runs + i] |= bits;
            present |= 1u << c;
        }
    }
    // Each colour's first and last column, and roughly how much of the band
    // it paints (its sixels' bits, whatever the width of their columns),
    // eight columns at a time.
    std::array<int, COLOURS> first{};
    std::array<int, COLOURS> last{};
    std::array<int, COLOURS> painted{};
    first.fill(static_cast<int>(runs));
    last.fill(-1);
    for (int c = 0; c < COLOURS; ++c) {
        if ((present & (1u << c)) == 0) continue;
        const std::size_t colour = static_cast<std::size_t>(c);
        const std::uint8_t* bits = all_bits + colour * runs;
        std::size_t i = 0;
        for (; i + 8 <= runs; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, bits + i, 8);
            if (word == 0) continue;
            painted[colour] += std::popcount(word);
            if (first[colour] > static_cast<int>(i)) first[colour] = static_cast<int>(i);
            last[colour] = static_cast<int>(i) + 7;
        }
        for (; i < runs; ++i) {
            if (bits[i] == 0) continue;
            painted[colour] += std::popcount(bits[i]);
            if (first[colour] > static_cast<int>(i)) first[colour] = static_cast<int>(i);
            last[colour] = static_cast<int>(i);
        }
        // To the exact columns within the words found.
        while (bits[first[colour]] == 0) ++first[colour];
        while (bits[last[colour]] == 0) --last[colour];
    }

    // The first pass paints every column whole: in the band's most common
    // colour, or in a colour that fills every column it has (the border's
    // sides), whose own pass, costlier, is then left out. Later passes paint
    // the other colours where they lie.
    int ground = 0;
    for (int c = 1; c < COLOURS; ++c)
        if (painted[static_cast<std::size_t>(c)] > painted[static_cast<std::size_t>(ground)])
            ground = c;
    const std::uint8_t all_rows = static_cast<std::uint8_t>((1u << rows) - 1);
    base_.assign(runs, static_cast<std::uint8_t>(ground));
    std::uint16_t own_pass = 0;
    for (int c = 0; c < COLOURS; ++c) {
        const std::size_t colour = static_cast<std::size_t>(c);
        if (last[colour] < 0) continue;
        used_ = static_cast<std::uint16_t>(used_ | 1u << c);
        if (c == ground) continue;
        const std::uint8_t* bits = bits_.data() + colour * runs;
        const auto from = bits + first[colour];
        const auto to = bits + last[colour] + 1;
        if (std::any_of(from, to, [&](std::uint8_t b) { return b != 0 && b != all_rows; })) {
            own_pass = static_cast<std::uint16_t>(own_pass | 1u << c);
            continue;
        }
        for (auto b = from; b != to; ++b)
            if (*b != 0) base_[static_cast<std::size_t>(b - bits)] = static_cast<std::uint8_t>(c);
    }

    const char whole_column = static_cast<char>('?' + all_rows);
    int colour = -1;
    int count = 0;
    for (std::size_t i = 0; i < runs; ++i) {
        if (base_[i] != colour) {
            if (count > 0) append_repeat(body_, whole_column, count);
            colour = base_[i];
            count = 0;
            body_ += '#';
            append_number(body_, colour);
        }
        count += columns[i].count;
    }
    append_repeat(body_, whole_column, count);

    for (int c = 0; c < COLOURS; ++c) {
        const std::size_t index = static_cast<std::size_t>(c);
        if (last[index] < 0) continue;
        std::uint8_t* bits = bits_.data() + index * runs;
        const std::size_t from = static_cast<std::size_t>(first[index]);
        const std::size_t to = static_cast<std::size_t>(last[index]) + 1;
        if ((own_pass & (1u << c)) != 0) {
            // Back to the band's left edge; unset sixels up to the colour's
            // first column, then its sixels up to its last.
            body_ += "$#";
            append_number(body_, c);
            char sixel = '?';
            int run = columns[from].first;
            for (std::size_t i = from; i < to; ++i) {
                const char next = static_cast<char>('?' + bits[i]);
                if (next != sixel) {
                    append_repeat(body_, sixel, run);
                    sixel = next;
                    run = 0;
                }
                run += columns[i].count;
            }
            append_repeat(body_, sixel, run);
        }
        std::fill(bits + from, bits + to, std::uint8_t{0});
    }
}

} // namespace host
