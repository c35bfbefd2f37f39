#include "host/picture/memory_lines.h"

#include <algorithm>
#include <cstring>

namespace host {

const std::vector<LineChange>& MemoryLines::update(const pc::VideoMemory& memory,
                                                   int bytes_per_line, Size screen, bool whole) {
    changed_.clear();
    const int bytes = std::clamp(screen.w / 8, 0, std::max(bytes_per_line, 0));
    if (whole || !(screen == screen_) || bytes_per_line != bytes_per_line_ || bytes != bytes_) {
        whole = true;
        screen_ = screen;
        bytes_per_line_ = bytes_per_line;
        bytes_ = bytes;
        cells_.assign(
            static_cast<std::size_t>(bytes) * static_cast<std::size_t>(std::max(screen.h, 0)), 0);
    }
    if (bytes == 0) return changed_;
    const auto n = static_cast<std::size_t>(bytes);
    std::vector<std::uint32_t> wrapped;
    for (int r = 0; r < screen.h; ++r) {
        const std::size_t base =
            static_cast<std::size_t>(r) * static_cast<std::size_t>(bytes_per_line);
        const std::uint32_t* from = memory.cells.data() + base % pc::PLANE_SIZE;
        if (base % pc::PLANE_SIZE + n > pc::PLANE_SIZE) {
            wrapped.resize(n);
            for (std::size_t b = 0; b < n; ++b)
                wrapped[b] = memory.cells[(base + b) % pc::PLANE_SIZE];
            from = wrapped.data();
        }
        std::uint32_t* kept = cells_.data() + static_cast<std::size_t>(r) * n;
        if (!whole && std::memcmp(from, kept, n * sizeof *kept) == 0) continue;
        int first = 0;
        int end = bytes;
        if (!whole) {
            while (from[first] == kept[first]) ++first;
            while (from[end - 1] == kept[end - 1]) --end;
        }
        std::memcpy(kept + first, from + first,
                    static_cast<std::size_t>(end - first) * sizeof *kept);
        changed_.push_back({r, first, end});
    }
    return changed_;
}

std::vector<PixelRect> changed_bands(const std::vector<LineChange>& changes) {
    std::vector<PixelRect> bands;
    for (const LineChange& c : changes) {
        const PixelRect line{8 * c.first, c.row, 8 * (c.end - c.first), 1};
        if (!bands.empty() && c.row == bands.back().y + bands.back().h) {
            PixelRect& band = bands.back();
            const int x0 = std::min(band.x, line.x);
            const int x1 = std::max(band.x + band.w, line.x + line.w);
            band = {x0, band.y, x1 - x0, band.h + 1};
        } else {
            bands.push_back(line);
        }
    }
    return bands;
}

void convert_changes(const MemoryLines& lines, const std::vector<LineChange>& changes,
                     const XrgbPalette& colours, std::uint32_t* out, std::ptrdiff_t pitch) {
    for (const LineChange& c : changes)
        planar_to_xrgb(lines.line(c.row), 8 * c.first, 8 * (c.end - c.first), colours,
                       out + c.row * pitch + 8 * c.first);
}

} // namespace host
