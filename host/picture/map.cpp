#include "host/picture/map.h"

#include "host/pixels/frame_pixels.h"
#include "pc/displayed_screen.h"

#include <algorithm>

namespace host {

namespace {

// Bit k of a plane byte (k = 0 leftmost, bit 7) spread to bit 4k: one nibble
// per pixel, so four planes make eight 4-bit colours in a 32-bit word.
constexpr std::array<std::uint32_t, 256> make_spread() {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t v = 0; v < 256; ++v)
        for (std::uint32_t k = 0; k < 8; ++k) t[v] |= ((v >> (7 - k)) & 1u) << (4 * k);
    return t;
}
constexpr auto SPREAD = make_spread();

// Adds one line of a piece, extending the piece above it when it lines up.
void add_line(std::vector<PixelRect>& pieces, int x, int w, int row) {
    if (w <= 0) return;
    for (auto it = pieces.rbegin(); it != pieces.rend() && it - pieces.rbegin() < 4; ++it) {
        if (it->x == x && it->w == w && it->y + it->h == row) {
            ++it->h;
            return;
        }
    }
    pieces.push_back({x, row, w, 1});
}

} // namespace

Size virtual_screen_size(int bytes_per_line, std::optional<Size> program_screen) {
    const pc::VirtualScreen adapter = pc::virtual_screen_at(bytes_per_line);
    if (adapter.width <= 0) return {};
    if (program_screen && program_screen->w == adapter.width && program_screen->h > 0)
        return {program_screen->w, std::min(program_screen->h, adapter.height)};
    return {adapter.width, adapter.height};
}

void render_virtual_screen(const pc::VideoMemory& memory, int bytes_per_line, Size screen,
                           const XrgbPalette& colours, std::uint32_t* out, int pitch) {
    const int bytes = std::min(bytes_per_line, screen.w / 8);
    if (bytes <= 0) return;
    for (int r = 0; r < screen.h; ++r) {
        std::uint32_t* line = out + static_cast<std::ptrdiff_t>(r) * pitch;
        const std::size_t base =
            static_cast<std::size_t>(r) * static_cast<std::size_t>(bytes_per_line);
        if (base + static_cast<std::size_t>(bytes) <= pc::PLANE_SIZE) {
            host::planar_to_xrgb(memory.cells.data() + base, 0, 8 * bytes, colours, line);
            continue;
        }
        // A line past the end of the plane goes on at its start.
        for (int b = 0; b < bytes; ++b) {
            const std::uint32_t cell = memory.cells[(base + static_cast<std::size_t>(b)) & 0xFFFF];
            const std::uint32_t nibbles = SPREAD[cell & 0xFF] | SPREAD[(cell >> 8) & 0xFF] << 1 |
                                          SPREAD[(cell >> 16) & 0xFF] << 2 |
                                          SPREAD[cell >> 24] << 3;
            for (int k = 0; k < 8; ++k) line[8 * b + k] = colours[(nibbles >> (4 * k)) & 15];
        }
    }
}

std::vector<PixelRect> view_pieces(std::uint16_t start_address, int pel_panning, int bytes_per_line,
                                   Size view, Size screen) {
    std::vector<PixelRect> pieces;
    if (bytes_per_line <= 0 || view.w <= 0 || view.h <= 0) return pieces;
    const int width = 8 * bytes_per_line;
    for (int y = 0; y < view.h; ++y) {
        const auto offset = static_cast<std::uint16_t>(start_address + y * bytes_per_line);
        const int row = offset / bytes_per_line;
        const int x = (offset % bytes_per_line) * 8 + (pel_panning & 7);
        if (row < screen.h) add_line(pieces, x, std::min(view.w, width - x), row);
        if (x + view.w > width) {
            // The rest of the line comes from the start of the next line in
            // memory, or from the start of the plane after its last byte.
            const auto next =
                static_cast<std::uint16_t>(offset - offset % bytes_per_line + bytes_per_line);
            const int next_row = next < offset ? 0 : next / bytes_per_line;
            if (next_row < screen.h) add_line(pieces, 0, x + view.w - width, next_row);
        }
    }
    return pieces;
}

} // namespace host
