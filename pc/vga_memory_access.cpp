// CPU writes of video memory in every write mode: latches, rotation, the four
// logical functions, Set/Reset, Bit Mask and Map Mask. All four planes are
// worked on at once, one byte lane of a 32-bit value each. The commonest case
// and the reads are inline in pc/vga_core.h.
#include "pc/vga_core.h"

#include "pc/vga_registers.h"

namespace pc {

using namespace vga_reg;

namespace {

std::uint8_t rotate_right(std::uint8_t v, int n) {
    n &= 7;
    return static_cast<std::uint8_t>((v >> n) | (v << ((8 - n) & 7)));
}

} // namespace

void VgaCore::write_general(std::uint16_t offset, std::uint8_t value) {
    const std::uint8_t rotate_function = gc_[GC_ROTATE_FUNCTION];
    const int rotation = rotate_function & 7;
    const int function = (rotate_function >> 3) & 3;
    std::uint32_t mask = gc_[GC_BIT_MASK] * BYTE_TO_ALL_LANES;
    std::uint32_t data = 0;

    switch (gc_[GC_MODE] & 3) {
    case 0: {
        const std::uint32_t enabled = PLANE_LANES[gc_[GC_ENABLE_SET_RESET] & 0x0F];
        data = (rotate_right(value, rotation) * BYTE_TO_ALL_LANES & ~enabled) |
               (PLANE_LANES[gc_[GC_SET_RESET] & 0x0F] & enabled);
        break;
    }
    case 1:
        // The latches go back unchanged: a plane-to-plane copy.
        store(offset, latches_);
        return;
    case 2:
        data = PLANE_LANES[value & 0x0F];
        break;
    case 3:
        mask = (rotate_right(value, rotation) & gc_[GC_BIT_MASK]) * BYTE_TO_ALL_LANES;
        data = PLANE_LANES[gc_[GC_SET_RESET] & 0x0F];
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
    store(offset, (data & mask) | (latches_ & ~mask));
}

} // namespace pc
