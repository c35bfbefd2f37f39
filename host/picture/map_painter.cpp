#include "host/picture/map_painter.h"

#include "pc/planar_pixels.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace host {

namespace {

PixelRect grown(const PixelRect& r, int by) {
    return {r.x - by, r.y - by, r.w + 2 * by, r.h + 2 * by};
}

void fill(const MapCanvas& canvas, const PixelRect& r, std::uint32_t colour) {
    for (int y = r.y; y < r.y + r.h; ++y)
        std::fill_n(canvas.pixels + static_cast<std::ptrdiff_t>(y) * canvas.pitch + r.x, r.w,
                    colour);
}

// The one-pixel border of `ring`, where it lies in `clip`.
void draw_ring(const MapCanvas& canvas, const PixelRect& ring, const PixelRect& clip,
               std::uint32_t colour) {
    const PixelRect sides[] = {{ring.x, ring.y, ring.w, 1},
                               {ring.x, ring.y + ring.h - 1, ring.w, 1},
                               {ring.x, ring.y, 1, ring.h},
                               {ring.x + ring.w - 1, ring.y, 1, ring.h}};
    for (const PixelRect& side : sides) fill(canvas, intersection(side, clip), colour);
}

std::uint32_t dimmed(std::uint32_t p) {
    constexpr std::uint32_t D = MapStyle::DIM;
    return 0xFF000000u | ((((p & 0x00FF00FFu) * D) >> 8) & 0x00FF00FFu) |
           ((((p & 0x0000FF00u) * D) >> 8) & 0x0000FF00u);
}

} // namespace

std::vector<int> MapPainter::update_indices(const pc::VideoMemory& memory, int bytes_per_line,
                                            Size screen, bool whole) {
    const auto w = static_cast<std::size_t>(screen.w);
    const int bytes = std::min(bytes_per_line, screen.w / 8);
    const auto row_cells = static_cast<std::size_t>(std::max(bytes, 0));
    if (whole) {
        cells_.assign(row_cells * static_cast<std::size_t>(screen.h), 0);
        indices_.assign(w * static_cast<std::size_t>(screen.h), 0);
    }
    std::vector<int> changed;
    if (bytes <= 0) return changed;
    std::vector<std::uint32_t> wrapped;
    for (int r = 0; r < screen.h; ++r) {
        const std::size_t base =
            static_cast<std::size_t>(r) * static_cast<std::size_t>(bytes_per_line);
        const std::uint32_t* from = memory.cells.data() + base;
        if (base + row_cells > pc::PLANE_SIZE) {
            // A line past the end of the plane goes on at its start.
            wrapped.resize(row_cells);
            for (std::size_t b = 0; b < row_cells; ++b)
                wrapped[b] = memory.cells[(base + b) % pc::PLANE_SIZE];
            from = wrapped.data();
        }
        std::uint32_t* kept = cells_.data() + static_cast<std::size_t>(r) * row_cells;
        if (!whole && std::memcmp(from, kept, row_cells * sizeof *kept) == 0) continue;
        std::memcpy(kept, from, row_cells * sizeof *kept);
        pc::planar_to_indices(from, 0, 8 * bytes,
                              indices_.data() + static_cast<std::size_t>(r) * w);
        changed.push_back(r);
    }
    return changed;
}

void MapPainter::compose(const PixelRect& r, const MapCanvas& canvas) const {
    const PixelRect& map = canvas.map;
    const PixelRect on_map = intersection(r, map);
    for (int y = r.y; y < r.y + r.h; ++y) {
        std::uint32_t* line = canvas.pixels + static_cast<std::ptrdiff_t>(y) * canvas.pitch;
        if (on_map.h == 0 || y < on_map.y || y >= on_map.y + on_map.h) {
            std::fill_n(line + r.x, r.w, MapStyle::BACKGROUND);
            continue;
        }
        std::fill(line + r.x, line + on_map.x, MapStyle::BACKGROUND);
        std::fill(line + on_map.x + on_map.w, line + r.x + r.w, MapStyle::BACKGROUND);
        // The map's line, from its left edge.
        const std::uint32_t* full = full_.data() + static_cast<std::ptrdiff_t>(y - map.y) * map.w;
        std::uint32_t* out = line + map.x;
        for (int x = on_map.x - map.x; x < on_map.x + on_map.w - map.x; ++x)
            out[x] = dimmed(full[x]);
        // The visible window at full brightness.
        for (const PixelRect& piece : outlined_) {
            if (y < piece.y || y >= piece.y + piece.h) continue;
            const int x0 = std::max(piece.x, on_map.x) - map.x;
            const int x1 = std::min(piece.x + piece.w, on_map.x + on_map.w) - map.x;
            if (x0 < x1) std::copy(full + x0, full + x1, out + x0);
        }
    }
    draw_ring(canvas, grown(map, 1), r, MapStyle::FRAME);
    const int thickness = MapStyle::thickness(map.h);
    for (const PixelRect& piece : outlined_) {
        for (int i = 1; i <= thickness; ++i)
            draw_ring(canvas, grown(piece, i), r, MapStyle::OUTLINE);
        draw_ring(canvas, grown(piece, thickness + 1), r, MapStyle::SHADOW);
    }
}

std::vector<PixelRect> MapPainter::paint(const pc::VideoMemory& memory, int bytes_per_line,
                                         const XrgbPalette& colours,
                                         const std::vector<PixelRect>& pieces,
                                         const MapCanvas& canvas, bool in_place) {
    const PixelRect& map = canvas.map;
    const Size screen = canvas.screen;
    if (screen.w <= 0 || screen.h <= 0 || map.w <= 0 || map.h <= 0 || bytes_per_line <= 0)
        return {};
    const Size map_size{map.w, map.h};
    const bool same =
        in_place && screen == screen_ && bytes_per_line == bytes_per_line_ && map_size == map_size_;
    screen_ = screen;
    bytes_per_line_ = bytes_per_line;
    map_size_ = map_size;
    const std::vector<int> rows = update_indices(memory, bytes_per_line, screen, !same);
    const auto w = static_cast<std::size_t>(screen.w);

    std::vector<PixelRect> dirty;
    if (same) {
        // Only where memory changed is filtered and painted again.
        for (const PixelRect& c : scaler_.scale_changes(indices_.data(), previous_.data(), screen,
                                                        colours, map_size, full_.data(), map.w))
            dirty.push_back({map.x + c.x, map.y + c.y, c.w, c.h});
        for (const int r : rows)
            std::memcpy(previous_.data() + static_cast<std::size_t>(r) * w,
                        indices_.data() + static_cast<std::size_t>(r) * w, w);
    } else {
        full_.assign(static_cast<std::size_t>(map.w) * static_cast<std::size_t>(map.h), 0);
        scaler_.scale(indices_.data(), screen, colours, map_size, full_.data(), map.w);
        previous_ = indices_;
        dirty.push_back(canvas.area);
    }

    std::vector<PixelRect> outlined;
    for (const PixelRect& piece : pieces)
        outlined.push_back(map_piece_on_window(piece, map, screen));
    if (same && outlined != outlined_)
        for (const PixelRect& r :
             map_outline_changes(outlined_, outlined, MapStyle::thickness(map.h) + 1))
            dirty.push_back(r);
    outlined_ = std::move(outlined);

    std::vector<PixelRect> painted;
    for (const PixelRect& d : dirty) {
        const PixelRect r = intersection(d, canvas.area);
        if (r.w == 0) continue;
        compose(r, canvas);
        painted.push_back(r);
    }
    return painted;
}

} // namespace host
