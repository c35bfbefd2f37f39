/*
 * Turns a frame of palette indices into a grid of two-colour terminal cells. The constructor works
 * out once which pixels each half cell covers; sample() then picks one index per half cell, and
 * render() looks the indices up in a colour table and pairs them into cells. The spans fit just
 * the frame size given at construction, so a frame of another size samples as index 0 throughout.
 */
#include "host/terminal_display_cells.h"

#include <algorithm>

namespace host {

std::uint8_t choose_colour(const std::array<int, 16>& counts) {
    std::uint8_t best = 0;
    int best_count = 0;
    for (std::uint8_t i = 1; i < 16; ++i) {
        if (counts[i] > best_count) {
            best = i;
            best_count = counts[i];
        }
    }
    return best;
}

std::vector<CellSampler::Span> CellSampler::spans(int pixels, int parts) {
    std::vector<Span> out(static_cast<std::size_t>(parts));
    for (int i = 0; i < parts; ++i) {
        int first = 0;
        int end = 0;
        if (parts < pixels) {
            // Reduced: every pixel belongs to exactly one part.
            first = static_cast<int>(static_cast<long long>(i) * pixels / parts);
            // The same formula gives this end and the next part's first, so rounding leaves no gap
            // or overlap: 10 pixels in 4 parts give 0-2, 2-5, 5-7 and 7-10, ends excluded.
            end = static_cast<int>(static_cast<long long>(i + 1) * pixels / parts);
        } else {
            // Enlarged (or one to one): the pixel under the part's centre.
            first = static_cast<int>((2LL * i + 1) * pixels / (2LL * parts));
            end = first + 1;
        }
        out[static_cast<std::size_t>(i)] = {first, end};
    }
    return out;
}

// Sizes are raised to at least 1, so an empty frame never matches them in sample() and no pixel is
// read from it.
CellSampler::CellSampler(int frame_width, int frame_height, const PictureLayout& layout)
    : frame_width_(std::max(frame_width, 1)), frame_height_(std::max(frame_height, 1)),
      layout_(layout), columns_(spans(frame_width_, layout.columns)),
      halves_(spans(frame_height_, 2 * layout.rows)) {}

void CellSampler::sample(const pc::Frame& frame, std::vector<std::uint8_t>& halves) const {
    halves.resize(columns_.size() * halves_.size());
    const bool fits = frame.width == frame_width_ && frame.height == frame_height_ &&
                      frame.pixels.size() == static_cast<std::size_t>(frame.width) *
                                                 static_cast<std::size_t>(frame.height);
    if (!fits) {
        std::fill(halves.begin(), halves.end(), std::uint8_t{0});
        return;
    }
    std::size_t out = 0;
    for (const Span& rows : halves_) {
        for (const Span& columns : columns_) {
            std::array<int, 16> counts{};
            for (int y = rows.first; y < rows.end; ++y) {
                const std::uint8_t* line =
                    frame.pixels.data() +
                    static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.width);
                for (int x = columns.first; x < columns.end; ++x) ++counts[line[x] & 0x0F];
            }
            halves[out++] = choose_colour(counts);
        }
    }
}

void CellSampler::render(const pc::Frame& frame, ColourDepth depth, CellGrid& out) const {
    // Kept between calls to save an allocation per frame, so one sampler must not render on two
    // threads at once, although render() is const.
    std::vector<std::uint8_t>& halves = scratch_;
    sample(frame, halves);
    const ColourTable colours = colour_table(frame.palette, depth);
    out.columns = layout_.columns;
    out.rows = layout_.rows;
    out.cells.resize(static_cast<std::size_t>(out.columns) * static_cast<std::size_t>(out.rows));
    const auto width = static_cast<std::size_t>(out.columns);
    for (std::size_t r = 0; r < static_cast<std::size_t>(out.rows); ++r) {
        // Half row 2r is the top and 2r + 1 the bottom: with 80 columns, cell row 3 reads from 480
        // and 560.
        const std::uint8_t* top = halves.data() + 2 * r * width;
        const std::uint8_t* bottom = top + width;
        for (std::size_t c = 0; c < width; ++c)
            out.cells[r * width + c] = {colours[top[c]], colours[bottom[c]]};
    }
}

} // namespace host
