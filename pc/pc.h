// The program's view of the PC: free functions in the manner of a DOS
// compiler's run-time library. Each forwards to the machine that the host
// has bound (pc::Machine::bind); the program never sees the machine itself.
//
// The drawing routines make some fifteen thousand port and video-memory
// accesses in every frame of the demo, nearly all of them to the graphics
// controller, the sequencer and segment A000h. Those complete inline here on
// the bound machine's VGA core; every other access, and every access while
// the machine's trace records, goes out of line to the machine. The rest of
// the run-time library is in pc/run_time.h.
#pragma once

#include "pc/run_time.h"
#include "pc/vga_core.h"
#include "pc/vga_registers.h"

#include <cstdint>

namespace pc {

// --- I/O ports --------------------------------------------------------------
inline void outportb(std::uint16_t port, std::uint8_t value) {
    if (VgaCore* const core = access::inline_core) [[likely]] {
        VgaCore& vga = *core;
        switch (port) {
        case vga_reg::GC_INDEX:
            vga.write_gc_index(value);
            return;
        case vga_reg::GC_DATA:
            vga.write_gc_data(value);
            return;
        case vga_reg::SEQ_INDEX:
            vga.write_seq_index(value);
            return;
        case vga_reg::SEQ_DATA:
            if (vga_reg::seq_write_retimes(vga.seq_index())) break;
            vga.write_seq_data(value);
            return;
        default:
            break;
        }
    }
    access::general_out(port, value);
}

// A word OUT: the low byte goes to `port`, the high byte to `port + 1`.
inline void outport(std::uint16_t port, std::uint16_t value) {
    const auto low = static_cast<std::uint8_t>(value & 0xFF);
    const auto high = static_cast<std::uint8_t>(value >> 8);
    if (VgaCore* const core = access::inline_core) [[likely]] {
        VgaCore& vga = *core;
        if (port == vga_reg::GC_INDEX) {
            vga.write_gc(low, high);
            return;
        }
        if (port == vga_reg::SEQ_INDEX && !vga_reg::seq_write_retimes(low)) {
            vga.write_seq(low, high);
            return;
        }
    }
    access::general_out_word(port, value);
}

// --- Video memory -----------------------------------------------------------
// Every access at A000h goes through the VGA adapter, so latches, Map Mask
// and the write modes apply; other segments read FFh and ignore writes.
inline std::uint8_t peekb(std::uint16_t segment, std::uint16_t offset) {
    if (VgaCore* const vga = access::inline_core; vga && segment == VIDEO_SEGMENT) [[likely]]
        return vga->read(offset);
    return access::general_peek(segment, offset);
}
inline void pokeb(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
    if (VgaCore* const vga = access::inline_core; vga && segment == VIDEO_SEGMENT) [[likely]] {
        vga->write(offset, value);
        return;
    }
    access::general_poke(segment, offset, value);
}

} // namespace pc
