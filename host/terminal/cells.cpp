/*
 * Shrinks or enlarges a frame of palette indexes to half cells and pairs these into coloured
 * terminal cells. The constructor works out once which pixels each half cell covers; each frame
 * then goes through sampling, where every half cell is reduced to one index, and only afterwards
 * are indexes turned into terminal colours. A colour wins a half cell by its pixel count, provided
 * the run it belongs to passes the line-or-body test, which may follow the run beyond the half
 * cell. The const methods share mutable work buffers, so calls on one sampler must not overlap.
 */
#include "host/terminal/cells.h"

#include <algorithm>

namespace host {

std::vector<CellSampler::Span> CellSampler::spans(int pixels, int parts) {
    std::vector<Span> out(static_cast<std::size_t>(parts));
    for (int i = 0; i < parts; ++i) {
        int first = 0;
        int end = 0;
        // Each part's end is computed like the next part's start, so no gap or overlap arises: 10
        // pixels in 4 parts give 0-2, 2-5, 5-7 and 7-10, ends excluded.
        if (parts < pixels) {
            // Reduced: every pixel belongs to exactly one part.
            first = static_cast<int>(static_cast<long long>(i) * pixels / parts);
            end = static_cast<int>(static_cast<long long>(i + 1) * pixels / parts);
        } else {
            // Enlarged (or one to one): the pixel under the part's centre.
            first = static_cast<int>((2LL * i + 1) * pixels / (2LL * parts));
            // With 3 pixels in 6 parts the centres fall on pixels 0, 0, 1, 1, 2, 2.
            end = first + 1;
        }
        out[static_cast<std::size_t>(i)] = {first, end};
    }
    return out;
}

// The spans are computed from the clamped sizes, so frame_width_ and frame_height_ must stay
// declared before columns_ and halves_.
CellSampler::CellSampler(int frame_width, int frame_height, const PictureLayout& layout)
    : frame_width_(std::max(frame_width, 1)), frame_height_(std::max(frame_height, 1)),
      layout_(layout), columns_(spans(frame_width_, layout.columns)),
      halves_(spans(frame_height_, 2 * layout.rows)) {}

void CellSampler::sample(const pc::Frame& frame, std::vector<std::uint8_t>& halves) const {
    halves.resize(columns_.size() * halves_.size());
    const bool fits = frame.width == frame_width_ && frame.height == frame_height_ &&
                      frame.pixels.size() == static_cast<std::size_t>(frame.width) *
                                                 static_cast<std::size_t>(frame.height);
    // The spans are valid only for the size given at construction. A frame of another size yields
    // all zeros, which lets the code below index pixels without bounds checks.
    if (!fits) {
        std::fill(halves.begin(), halves.end(), std::uint8_t{0});
        return;
    }
    std::size_t out = 0;
    for (const Span& rows : halves_)
        for (const Span& columns : columns_) halves[out++] = reduce(frame, columns, rows);
}

std::uint8_t CellSampler::reduce(const pc::Frame& frame, const Span& columns,
                                 const Span& rows) const {
    const int area = (columns.end - columns.first) * (rows.end - rows.first);
    std::array<int, 16> counts{};
    for (int y = rows.first; y < rows.end; ++y) {
        const std::uint8_t* line = frame.pixels.data() + static_cast<std::size_t>(y) *
                                                             static_cast<std::size_t>(frame.width);
        for (int x = columns.first; x < columns.end; ++x) ++counts[line[x] & 0x0F];
    }
    // Most half cells are all one colour: nothing to weigh.
    for (std::uint8_t c = 0; c < 16; ++c)
        if (counts[c] == area) return c;
    std::uint8_t best = 0;
    int best_count = 0;
    for (std::uint8_t c = 1; c < 16; ++c) {
        // The count is compared first, so the costly run search is made only for a colour that
        // would take the lead. The strict comparison keeps the lower index on a tie.
        if (counts[c] > best_count && shows(frame, c, columns, rows)) {
            best = c;
            best_count = counts[c];
        }
    }
    return best;
}

bool CellSampler::shows(const pc::Frame& frame, std::uint8_t colour, const Span& columns,
                        const Span& rows) const {
    // For a half cell 4 wide and 6 high, across is 2 and line_length is 10.
    const int w = columns.end - columns.first;
    const int h = rows.end - rows.first;
    // A one-pixel line that crosses the half cell leaves at least this many
    // pixels in it, or in its neighbour across the line.
    const int across = (std::min(w, h) + 1) / 2;
    // A thin run shorter than this is a speck at this size.
    const int line_length = w + h;
    const std::uint8_t* pixels = frame.pixels.data();
    const auto stride = static_cast<std::size_t>(frame.width);
    const auto is_colour = [&](int x, int y) {
        return (pixels[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x)] &
                0x0F) == colour;
    };
    // The marks belong to one colour in one half cell, so they are cleared on each call.
    in_cell_.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    const auto seen = [&](int x, int y) -> std::uint8_t& {
        return in_cell_[static_cast<std::size_t>(y - rows.first) * static_cast<std::size_t>(w) +
                        static_cast<std::size_t>(x - columns.first)];
    };
    for (int y0 = rows.first; y0 < rows.end; ++y0) {
        for (int x0 = columns.first; x0 < columns.end; ++x0) {
            if (!is_colour(x0, y0) || seen(x0, y0) != 0) continue;
            // The part of this run inside the half cell.
            int part = 0;
            bool thick = false;
            pending_.assign(1, {x0, y0});
            seen(x0, y0) = 1;
            while (!pending_.empty()) {
                const auto [x, y] = pending_.back();
                pending_.pop_back();
                ++part;
                // Only squares wholly inside the half cell are found here; one that straddles its
                // edge is left to follow_run.
                if (!thick && x + 1 < columns.end && y + 1 < rows.end && is_colour(x + 1, y) &&
                    is_colour(x, y + 1) && is_colour(x + 1, y + 1))
                    thick = true;
                for (int ny = std::max(y - 1, rows.first); ny <= std::min(y + 1, rows.end - 1);
                     ++ny)
                    for (int nx = std::max(x - 1, columns.first);
                         nx <= std::min(x + 1, columns.end - 1); ++nx)
                        if (seen(nx, ny) == 0 && is_colour(nx, ny)) {
                            // Marked when queued rather than when visited, so a pixel with several
                            // neighbours in the run is counted once.
                            seen(nx, ny) = 1;
                            pending_.push_back({nx, ny});
                        }
            }
            // A slug's body or edge, or a long line, needs no look outside.
            if (part >= across && (thick || part >= line_length)) return true;
            // follow_run reuses pending_, which the loop above has just emptied.
            const Run run = follow_run(frame, x0, y0, line_length);
            const bool line_or_body = run.pixels >= line_length;
            // In an 8 by 8 half cell across is 4 and line_length 16. A thick run of 9 pixels needs
            // (9 + 3) / 4 = 3 of them here, the quarter being rounded up. That count is exact,
            // because the search stopped short of its limit.
            if (part >= across) {
                if (line_or_body || run.thick) return true;
            } else if (!line_or_body && run.thick && (run.pixels + 3) / 4 <= part) {
                // A small slug shows where a fair share of it lies.
                return true;
            }
        }
    }
    return false;
}

CellSampler::Run CellSampler::follow_run(const pc::Frame& frame, int x0, int y0, int limit) const {
    const int width = frame.width;
    const int height = frame.height;
    const auto stride = static_cast<std::size_t>(width);
    // New marks are 0 and the first pass is numbered 1, so no pixel starts out as reached.
    if (reached_.size() != frame.pixels.size()) {
        reached_.assign(frame.pixels.size(), 0);
        pass_ = 0;
    }
    // A new pass number makes all earlier marks stale without clearing the whole frame for each
    // run. When the counter wraps to 0 the marks are cleared, since old ones could match a number
    // used again.
    if (++pass_ == 0) {
        std::fill(reached_.begin(), reached_.end(), 0U);
        pass_ = 1;
    }
    const std::uint8_t* pixels = frame.pixels.data();
    const auto index = [&](int x, int y) {
        return static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x);
    };
    const std::uint8_t colour = pixels[index(x0, y0)] & 0x0F;
    const auto same = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < width && y < height &&
               (pixels[index(x, y)] & 0x0F) == colour;
    };
    Run run{0, false};
    pending_.assign(1, {x0, y0});
    reached_[index(x0, y0)] = pass_;
    // Stopping at the limit keeps long borders cheap. Pixels may be left in pending_, and thick
    // may still be false for a run cut short; callers rely on the pixel count there.
    while (!pending_.empty() && run.pixels < limit) {
        const auto [x, y] = pending_.back();
        pending_.pop_back();
        ++run.pixels;
        if (!run.thick && same(x + 1, y) && same(x, y + 1) && same(x + 1, y + 1)) run.thick = true;
        for (int ny = y - 1; ny <= y + 1; ++ny)
            for (int nx = x - 1; nx <= x + 1; ++nx)
                if (same(nx, ny) && reached_[index(nx, ny)] != pass_) {
                    reached_[index(nx, ny)] = pass_;
                    pending_.push_back({nx, ny});
                }
    }
    return run;
}

void CellSampler::render(const pc::Frame& frame, ColourDepth depth, CellGrid& out) const {
    std::vector<std::uint8_t>& halves = scratch_;
    sample(frame, halves);
    // The table is built once per frame and looked up by index, so a palette change alters the
    // cells without affecting which index wins.
    const ColourTable colours = colour_table(frame.palette, depth);
    out.columns = layout_.columns;
    out.rows = layout_.rows;
    out.cells.resize(static_cast<std::size_t>(out.columns) * static_cast<std::size_t>(out.rows));
    const auto width = static_cast<std::size_t>(out.columns);
    for (std::size_t r = 0; r < static_cast<std::size_t>(out.rows); ++r) {
        // Cell row r uses half rows 2r and 2r + 1: with 80 columns, row 3 reads its tops from 480
        // and its bottoms from 560.
        const std::uint8_t* top = halves.data() + 2 * r * width;
        const std::uint8_t* bottom = top + width;
        for (std::size_t c = 0; c < width; ++c)
            out.cells[r * width + c] = {colours[top[c]], colours[bottom[c]]};
    }
}

} // namespace host
