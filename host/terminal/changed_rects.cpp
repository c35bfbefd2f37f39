#include "host/terminal/changed_rects.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace host {
namespace {

CellRect united(const CellRect& a, const CellRect& b) {
    const int left = std::min(a.cell, b.cell);
    const int top = std::min(a.line, b.line);
    const int right = std::max(a.cell + a.cells, b.cell + b.cells);
    const int bottom = std::max(a.line + a.lines, b.line + b.lines);
    return {left, top, right - left, bottom - top};
}

// Joins rectangles while a union of two leaves few enough unchanged cells
// that one command costs less than two.
void join(std::vector<CellRect>& rects, long long waste) {
    for (bool joined = true; joined;) {
        joined = false;
        for (std::size_t i = 0; i < rects.size(); ++i) {
            for (std::size_t j = i + 1; j < rects.size(); ++j) {
                const CellRect u = united(rects[i], rects[j]);
                if (u.area() > rects[i].area() + rects[j].area() + waste) continue;
                rects[i] = u;
                rects[j] = rects.back();
                rects.pop_back();
                joined = true;
                --j;
            }
        }
    }
}

// A bit per pixel of a cell, the leftmost in bit 7: set where a plane
// differs.
std::uint8_t pixels_differing(std::uint32_t a, std::uint32_t b) {
    const std::uint32_t d = a ^ b;
    return static_cast<std::uint8_t>(d | d >> 8 | d >> 16 | d >> 24);
}

// Past this many, rectangles are first united per band: joining pairs takes
// the square of their number.
constexpr std::size_t MOST_RECTS = 128;

std::vector<CellRect> united_per_band(const std::vector<CellRect>& rects, int first_line,
                                      int band) {
    std::vector<CellRect> bands;
    int current = -1;
    for (const CellRect& r : rects) {
        const int b = (r.line - first_line) / band;
        if (b != current) {
            bands.push_back(r);
            current = b;
        } else {
            bands.back() = united(bands.back(), r);
        }
    }
    return bands;
}

} // namespace

std::vector<CellRect> changed_rects(const pc::VideoMemory& now, const pc::VideoMemory& sent,
                                    int bytes_per_line, const CellRect& area,
                                    const ChangeGathering& gathering) {
    std::vector<CellRect> rects;
    if (area.cells <= 0 || area.lines <= 0) return rects;
    const int band = std::max(gathering.band_lines, 1);
    // Per cell of the area, the first and last changed line in the band (-1:
    // none), so that each run of changed cells is as short as it can be.
    std::vector<int> first(static_cast<std::size_t>(area.cells));
    std::vector<int> last(static_cast<std::size_t>(area.cells));
    for (int top = area.line; top < area.line + area.lines; top += band) {
        const int bottom = std::min(top + band, area.line + area.lines);
        std::fill(first.begin(), first.end(), -1);
        bool any = false;
        for (int line = top; line < bottom; ++line) {
            const std::size_t at =
                static_cast<std::size_t>(line) * static_cast<std::size_t>(bytes_per_line) +
                static_cast<std::size_t>(area.cell);
            const std::uint32_t* a = now.cells.data() + at;
            const std::uint32_t* b = sent.cells.data() + at;
            if (std::memcmp(a, b, static_cast<std::size_t>(area.cells) * sizeof *a) == 0) continue;
            any = true;
            for (int c = 0; c < area.cells; ++c) {
                if (a[c] == b[c]) continue;
                const auto k = static_cast<std::size_t>(c);
                if (first[k] < 0) first[k] = line;
                last[k] = line;
            }
        }
        if (!any) continue;
        for (int c = 0; c < area.cells;) {
            if (first[static_cast<std::size_t>(c)] < 0) {
                ++c;
                continue;
            }
            int from = first[static_cast<std::size_t>(c)];
            int to = last[static_cast<std::size_t>(c)];
            const int start = c;
            for (; c < area.cells && first[static_cast<std::size_t>(c)] >= 0; ++c) {
                from = std::min(from, first[static_cast<std::size_t>(c)]);
                to = std::max(to, last[static_cast<std::size_t>(c)]);
            }
            rects.push_back({area.cell + start, from, c - start, to - from + 1});
        }
    }
    if (rects.size() > MOST_RECTS) rects = united_per_band(rects, area.line, band);
    join(rects, gathering.joined_waste);
    return rects;
}

PixelMargins unchanged_margins(const pc::VideoMemory& now, const pc::VideoMemory& sent,
                               int bytes_per_line, const CellRect& rect) {
    std::uint8_t first = 0;
    std::uint8_t last = 0;
    for (int line = rect.line; line < rect.line + rect.lines; ++line) {
        const std::size_t at =
            static_cast<std::size_t>(line) * static_cast<std::size_t>(bytes_per_line) +
            static_cast<std::size_t>(rect.cell);
        const std::size_t end = at + static_cast<std::size_t>(rect.cells) - 1;
        first |= pixels_differing(now.cells[at], sent.cells[at]);
        last |= pixels_differing(now.cells[end], sent.cells[end]);
    }
    // An edge cell with no change left (a rectangle that overlapped one
    // sent before it) keeps its pixels.
    PixelMargins m;
    if (first != 0) m.left = std::countl_zero(first);
    if (last != 0) m.right = std::countr_zero(last);
    if (rect.cells * 8 - m.left - m.right <= 0) return {};
    return m;
}

} // namespace host
