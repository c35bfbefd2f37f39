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

} // namespace host
