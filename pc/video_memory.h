// The VGA's video memory: four planes of 64 KiB. Each offset holds the four
// planes' bytes in one 32-bit cell (byte p of the cell is plane p), so the
// adapter loads and stores all four latches at once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace pc {

inline constexpr std::size_t PLANE_SIZE = 65536;

struct VideoMemory {
    std::array<std::uint32_t, PLANE_SIZE> cells{};

    std::uint8_t plane(int p, std::uint16_t offset) const {
        return static_cast<std::uint8_t>(cells[offset] >> (8 * p));
    }
    void set_plane(int p, std::uint16_t offset, std::uint8_t value) {
        const std::uint32_t shift = 8u * static_cast<std::uint32_t>(p);
        cells[offset] = (cells[offset] & ~(0xFFu << shift)) | (std::uint32_t{value} << shift);
    }
    // The 4-bit colour of pixel (x, y) on a planar screen `bytes_per_line`
    // wide that starts at `start`; offsets wrap at 64 KiB as the adapter's do.
    std::uint8_t pixel(std::uint16_t start, int bytes_per_line, int x, int y) const {
        const auto offset = static_cast<std::uint16_t>(start + y * bytes_per_line + x / 8);
        const std::uint32_t bits = (cells[offset] >> (7 - (x & 7))) & 0x01010101u;
        return static_cast<std::uint8_t>((bits | bits >> 7 | bits >> 14 | bits >> 21) & 0x0F);
    }
    void clear() { cells.fill(0); }
};

} // namespace pc
