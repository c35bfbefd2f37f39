// CPU reads and writes of video memory through the graphics controller and
// sequencer: latches, read modes 0 and 1, write modes 0 to 3. All four planes
// are worked on at once, one byte lane of a 32-bit value each.
#include "pc/vga_adapter.h"

#include "pc/vga_registers.h"

#include <array>

namespace pc {

using namespace vga_reg;

namespace {

// Bit p of a 4-bit value spread to all eight bits of byte lane p.
constexpr std::array<std::uint32_t, 16> make_lane_masks() {
    std::array<std::uint32_t, 16> t{};
    for (std::uint32_t v = 0; v < 16; ++v)
        for (std::uint32_t p = 0; p < 4; ++p)
            if (v & (1u << p)) t[v] |= 0xFFu << (8 * p);
    return t;
}
constexpr auto LANES = make_lane_masks();

constexpr std::uint32_t BYTE_TO_ALL_LANES = 0x01010101u;

std::uint8_t rotate_right(std::uint8_t v, int n) {
    n &= 7;
    return static_cast<std::uint8_t>((v >> n) | (v << ((8 - n) & 7)));
}

} // namespace

std::uint8_t VgaAdapter::read_memory(std::uint16_t offset) {
    note_access(false);
    latches_ = memory_.cells[offset];
    if (gc_[GC_MODE] & 0x08) {
        // Read mode 1: a bit is 1 where every plane that counts matches Color Compare.
        const std::uint32_t diff = (latches_ ^ LANES[gc_[GC_COLOR_COMPARE] & 0x0F]) &
                                   LANES[gc_[GC_COLOR_DONT_CARE] & 0x0F];
        const std::uint32_t any = diff | diff >> 8 | diff >> 16 | diff >> 24;
        return static_cast<std::uint8_t>(~any);
    }
    return static_cast<std::uint8_t>(latches_ >> (8 * (gc_[GC_READ_MAP] & 3)));
}

void VgaAdapter::write_memory(std::uint16_t offset, std::uint8_t value) {
    note_access(false);
    if ((gc_[GC_MODE] & 3) == 0 && gc_[GC_ROTATE_FUNCTION] == 0) {
        // Write mode 0 with the data unrotated and unmodified, as LINE writes
        // every byte: the general path below gives the same, in more steps.
        const std::uint32_t enabled = LANES[gc_[GC_ENABLE_SET_RESET] & 0x0F];
        const std::uint32_t data =
            (value * BYTE_TO_ALL_LANES & ~enabled) | (LANES[gc_[GC_SET_RESET] & 0x0F] & enabled);
        const std::uint32_t bits = gc_[GC_BIT_MASK] * BYTE_TO_ALL_LANES;
        const std::uint32_t merged = (data & bits) | (latches_ & ~bits);
        const std::uint32_t planes = LANES[seq_[SEQ_MAP_MASK] & 0x0F];
        memory_.cells[offset] = (memory_.cells[offset] & ~planes) | (merged & planes);
        return;
    }
    const std::uint8_t rotate_function = gc_[GC_ROTATE_FUNCTION];
    const int rotation = rotate_function & 7;
    const int function = (rotate_function >> 3) & 3;
    std::uint32_t mask = gc_[GC_BIT_MASK] * BYTE_TO_ALL_LANES;
    std::uint32_t data = 0;

    switch (gc_[GC_MODE] & 3) {
    case 0: {
        const std::uint32_t enabled = LANES[gc_[GC_ENABLE_SET_RESET] & 0x0F];
        data = (rotate_right(value, rotation) * BYTE_TO_ALL_LANES & ~enabled) |
               (LANES[gc_[GC_SET_RESET] & 0x0F] & enabled);
        break;
    }
    case 1:
        // The latches go back unchanged: a plane-to-plane copy.
        memory_.cells[offset] = (memory_.cells[offset] & ~LANES[seq_[SEQ_MAP_MASK] & 0x0F]) |
                                (latches_ & LANES[seq_[SEQ_MAP_MASK] & 0x0F]);
        return;
    case 2:
        data = LANES[value & 0x0F];
        break;
    case 3:
        mask = (rotate_right(value, rotation) & gc_[GC_BIT_MASK]) * BYTE_TO_ALL_LANES;
        data = LANES[gc_[GC_SET_RESET] & 0x0F];
        break;
    }

    switch (function) {
    case 1:
        data &= latches_;
        break;
    case 2:
        data |= latches_;
        break;
    case 3:
        data ^= latches_;
        break;
    default:
        break;
    }
    data = (data & mask) | (latches_ & ~mask);
    const std::uint32_t planes = LANES[seq_[SEQ_MAP_MASK] & 0x0F];
    memory_.cells[offset] = (memory_.cells[offset] & ~planes) | (data & planes);
}

} // namespace pc
