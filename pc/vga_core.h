// The part of the VGA adapter that the drawing routines touch in nearly every
// access: the graphics controller and sequencer register files, the latches
// and video memory. The adapter keeps these registers here and nowhere else,
// so that pc/pc.h can complete the common accesses inline on the bound
// machine's core while everything else goes through the adapter out of line;
// whichever way a register is written, both see the same value.
#pragma once

#include "pc/bound_access.h"
#include "pc/vga_registers.h"
#include "pc/video_memory.h"

#include <array>
#include <cstdint>

namespace pc {

// Bit p of a 4-bit value spread to all eight bits of byte lane p.
inline constexpr std::array<std::uint32_t, 16> PLANE_LANES = [] {
    std::array<std::uint32_t, 16> t{};
    for (std::uint32_t v = 0; v < 16; ++v)
        for (std::uint32_t p = 0; p < 4; ++p)
            if (v & (1u << p)) t[v] |= 0xFFu << (8 * p);
    return t;
}();

inline constexpr std::uint32_t BYTE_TO_ALL_LANES = 0x01010101u;

class VgaCore {
public:
    VgaCore() = default;
    ~VgaCore() { unbind(); }
    VgaCore(const VgaCore&) = delete;
    VgaCore& operator=(const VgaCore&) = delete;

    // --- The inline way --------------------------------------------------------
    // Accesses are completed inline on the bound core, except while the
    // trace records (it must see every access) and while the adapter counts
    // status reads in a row (the next access of another kind ends the count,
    // and the adapter must see it). access::inline_core says which holds.
    void bind() {
        access::bound_core = this;
        update_inline_core();
    }
    void unbind() {
        if (access::bound_core != this) return;
        access::bound_core = nullptr;
        access::inline_core = nullptr;
    }
    bool tracing() const { return tracing_; }
    void set_tracing(bool on) {
        tracing_ = on;
        update_inline_core();
    }
    void set_polling(bool on) {
        if (polling_ == on) return;
        polling_ = on;
        update_inline_core();
    }

    // --- Graphics controller: index 3CEh, data 3CFh --------------------------
    std::uint8_t gc_index() const { return static_cast<std::uint8_t>(gc_index_); }
    std::uint8_t graphics(int index) const {
        return static_cast<std::uint8_t>(gc_[static_cast<std::size_t>(index & 15)]);
    }
    void write_gc_index(std::uint8_t value) { gc_index_ = value & 0x0F; }
    void write_gc_data(std::uint8_t value) { write_gc_register(gc_index_, value); }
    // Index and data in one word OUT.
    void write_gc(std::uint8_t index, std::uint8_t value) {
        write_gc_index(index);
        write_gc_register(index & 0x0F, value);
    }
    std::uint8_t read_gc_data() const {
        return gc_index_ < vga_reg::GC_COUNT ? static_cast<std::uint8_t>(gc_[gc_index_]) : 0xFF;
    }

    // --- Sequencer: index 3C4h, data 3C5h -------------------------------------
    // The clocking mode also sets the scan timing, which is the adapter's:
    // the adapter writes that register through here and then recomputes it.
    std::uint8_t seq_index() const { return static_cast<std::uint8_t>(seq_index_); }
    std::uint8_t sequencer(int index) const {
        return static_cast<std::uint8_t>(seq_[static_cast<std::size_t>(index & 7)]);
    }
    void write_seq_index(std::uint8_t value) { seq_index_ = value & 0x07; }
    void write_seq_data(std::uint8_t value) { write_seq_register(seq_index_, value); }
    void write_seq(std::uint8_t index, std::uint8_t value) {
        write_seq_index(index);
        write_seq_register(index & 0x07, value);
    }
    std::uint8_t read_seq_data() const {
        return seq_index_ < vga_reg::SEQ_COUNT ? static_cast<std::uint8_t>(seq_[seq_index_]) : 0xFF;
    }

    // --- Video memory at A000h -----------------------------------------------
    std::uint32_t latches() const { return latches_; }
    VideoMemory& memory() { return memory_; }
    const VideoMemory& memory() const { return memory_; }

    // A CPU read: all four latches load, then read mode 0 gives the Read Map
    // Select plane and read mode 1 the colour compare.
    std::uint8_t read(std::uint16_t offset) {
        latches_ = memory_.cells[offset];
        if (gc_[vga_reg::GC_MODE] & 0x08) [[unlikely]] {
            const std::uint32_t diff =
                (latches_ ^ PLANE_LANES[gc_[vga_reg::GC_COLOR_COMPARE] & 0x0F]) &
                PLANE_LANES[gc_[vga_reg::GC_COLOR_DONT_CARE] & 0x0F];
            const std::uint32_t any = diff | diff >> 8 | diff >> 16 | diff >> 24;
            return static_cast<std::uint8_t>(~any);
        }
        return static_cast<std::uint8_t>(latches_ >> read_shift_);
    }

    // A CPU write through the write mode, logical function, Bit Mask and
    // Map Mask. Write mode 0 with the data unrotated and unmodified, as LINE
    // writes every byte, is done here; the rest out of line.
    void write(std::uint16_t offset, std::uint8_t value) {
        if ((gc_[vga_reg::GC_MODE] & 3) != 0 || gc_[vga_reg::GC_ROTATE_FUNCTION] != 0)
            [[unlikely]] {
            write_general(offset, value);
            return;
        }
        const std::uint32_t enabled = PLANE_LANES[gc_[vga_reg::GC_ENABLE_SET_RESET] & 0x0F];
        const std::uint32_t data = (value * BYTE_TO_ALL_LANES & ~enabled) |
                                   (PLANE_LANES[gc_[vga_reg::GC_SET_RESET] & 0x0F] & enabled);
        const std::uint32_t bits = gc_[vga_reg::GC_BIT_MASK] * BYTE_TO_ALL_LANES;
        store(offset, ((data ^ latches_) & bits) ^ latches_);
    }

private:
    // The data writes, with the forms derived from each register.
    void write_gc_register(unsigned index, std::uint8_t value) {
        if (index >= vga_reg::GC_COUNT) return;
        gc_[index] = value;
        if (index == vga_reg::GC_READ_MAP) read_shift_ = static_cast<Register>(8 * (value & 3));
    }
    void write_seq_register(unsigned index, std::uint8_t value) {
        if (index >= vga_reg::SEQ_COUNT) return;
        seq_[index] = value;
        if (index == vga_reg::SEQ_MAP_MASK) map_lanes_ = PLANE_LANES[value & 0x0F];
    }
    void update_inline_core() {
        if (access::bound_core == this) access::inline_core = tracing_ || polling_ ? nullptr : this;
    }
    // Every write mode, logical function and rotation.
    [[gnu::cold]] void write_general(std::uint16_t offset, std::uint8_t value);
    // Only the planes that Map Mask enables take the new bytes.
    void store(std::uint16_t offset, std::uint32_t planes_data) {
        std::uint32_t& cell = memory_.cells[offset];
        cell = ((planes_data ^ cell) & map_lanes_) ^ cell;
    }

    // The registers are 8 bits wide but held in 16: a byte store may alias
    // any object, which would make the compiler reload access::inline_core
    // after every OUT of a drawing routine.
    using Register = std::uint16_t;

    bool tracing_ = false;
    bool polling_ = false;
    Register gc_index_ = 0;
    Register seq_index_ = 0;
    std::array<Register, 16> gc_{};
    std::array<Register, 8> seq_{};
    std::uint32_t latches_ = 0;
    // Derived from the registers above, by the writes that change them.
    std::uint32_t map_lanes_ = 0; // planes Map Mask lets a write reach
    Register read_shift_ = 0;     // Read Map Select as a shift of the latches
    VideoMemory memory_;
};

} // namespace pc
