// The drawing routines (PSET, LINE, HLIN, VLIN, ELLIPSE) with arbitrary
// 16-bit arguments and line widths, in each 16-colour planar mode.
//
// Input: a mode byte, a 16-bit line width, then up to 8 calls of an opcode
// byte and 16-bit arguments (little-endian; missing bytes read as 0).
//   mode byte % 3 picks 0Dh, 10h or 12h; bit 7 stores the width straight in
//   BYTESPERLINE, else it goes through SETLINELENGTH as the program's does.
//
// After every call:
// - the four planes are the only state it changed: every VGA register file,
//   the DAC, the view, the scan-out and the clock read as before (the routines
//   leave the resting state as they found it), guard blocks around the
//   machine and the BYTESPERLINE global are intact, and every access was a
//   video memory read or write or a graphics controller OUT (no other port,
//   no status poll, no interrupt flag);
// - every pixel it changed now has the colour it drew with;
// - it made no more accesses than its bound (below), so it returned in time
//   proportional to what it drew.
#include "fuzz/fuzz_machine.h"
#include "pc/io_trace.h"
#include "vga/vga.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using fuzz::check;

constexpr std::uint16_t GC_INDEX = 0x3CE;
constexpr std::uint16_t GC_DATA = 0x3CF;
constexpr std::uint64_t GUARD = 0x5AFE'C0DE'5AFE'C0DEULL;
constexpr int MAX_CALLS = 8;

struct Guarded {
    std::array<std::uint64_t, 512> front;
    fuzz::FuzzMachine machine{0};
    std::array<std::uint64_t, 512> back;

    Guarded() {
        front.fill(GUARD);
        back.fill(GUARD);
    }
    bool intact() const {
        for (std::size_t i = 0; i < front.size(); ++i)
            if (front[i] != GUARD || back[i] != GUARD) return false;
        return true;
    }
};

// Everything of the adapter and the machine besides the planes and latches.
struct AdapterState {
    std::array<std::uint8_t, 8> seq{};
    std::array<std::uint8_t, 16> gc{};
    std::array<std::uint8_t, 32> crtc{};
    std::array<std::uint8_t, 32> attr{};
    std::array<std::array<std::uint8_t, 3>, 256> dac{};
    std::uint8_t misc = 0, attr_index = 0;
    bool flip_flop = false, display_enabled = false, interrupts = false, has_frame = false;
    std::uint16_t programmed_start = 0, latched_start = 0;
    int latched_pan = 0, bytes_per_line = 0;
    std::uint64_t frames = 0, ticks = 0;
    std::int16_t program_bytes_per_line = 0;
    bool operator==(const AdapterState&) const = default;
};

AdapterState state_of(fuzz::FuzzMachine& m) {
    pc::VgaAdapter& vga = m.machine.vga();
    AdapterState s;
    for (int i = 0; i < 8; ++i) s.seq[i] = vga.sequencer(i);
    for (int i = 0; i < 16; ++i) s.gc[i] = vga.graphics(i);
    for (int i = 0; i < 32; ++i) s.crtc[i] = vga.crtc(i);
    for (int i = 0; i < 32; ++i) s.attr[i] = vga.attribute(i);
    for (int i = 0; i < 256; ++i) s.dac[i] = vga.dac_entry(i);
    s.misc = vga.misc_output();
    s.attr_index = vga.attribute_index();
    s.flip_flop = vga.attribute_flip_flop_data();
    s.display_enabled = vga.display_enabled();
    s.interrupts = m.machine.interrupts_enabled();
    s.has_frame = vga.has_frame();
    s.programmed_start = vga.programmed_start_address();
    s.latched_start = vga.latched_start_address();
    s.latched_pan = vga.latched_pel_panning();
    s.bytes_per_line = vga.bytes_per_line();
    s.frames = vga.frames_scanned();
    s.ticks = m.clock.now_ticks();
    s.program_bytes_per_line = BYTESPERLINE;
    return s;
}

class Args {
public:
    Args(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::uint16_t word() {
        const std::uint8_t low = byte();
        return static_cast<std::uint16_t>(low | (byte() << 8));
    }
    std::int16_t signed_word() { return static_cast<std::int16_t>(word()); }
    bool done() const { return at_ >= size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// |b - a| of the routines' 16-bit signed difference.
std::int64_t distance(std::int16_t a, std::int16_t b) {
    const auto d = static_cast<std::int16_t>(
        static_cast<std::uint16_t>(static_cast<std::uint16_t>(b) - static_cast<std::uint16_t>(a)));
    return d < 0 ? -std::int64_t{d} : std::int64_t{d};
}

// PSET: Mode and Bit Mask set and put back (8 OUTs), one read, one write.
constexpr std::size_t PSET_BOUND = 10;

// LINE: 7 word OUTs around the drawing; at most one Bit Mask OUT, one read and
// one write per pixel along the major axis (x-major runs and spans share
// them), and a few more for a span's partial ends.
std::size_t line_bound(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
    const std::int64_t major = std::max(distance(x1, x2), distance(y1, y2));
    return static_cast<std::size_t>(3 * (major + 1) + 16);
}

// ELLIPSE draws at most 334 for each semi-axis. A pass takes at most
// 334 + 3 steps (its last step is the nearest root of a quotient at most
// R^2, plus one). The offset along the axis not stepped starts at the other
// semi-axis and drops by at most one per step, so every span is at most
// 2 * 337 pixels wide: at most 87 bytes, two accesses each, and 10 OUTs.
// Filled, a step draws two spans; outlined, four points.
std::size_t ellipse_bound(std::uint16_t xr, std::uint16_t yr, std::uint16_t fill) {
    if (static_cast<std::int16_t>(xr) < 0 || static_cast<std::int16_t>(yr) < 0) return 0;
    constexpr std::size_t steps = 337;
    if (xr == 0 || yr == 0) return 3 * (2 * 334 + 1) + 16;
    const std::size_t per_step = (fill & 0xFF) != 0 ? 2 * (2 * 87 + 10) : 4 * PSET_BOUND;
    return 2 * steps * per_step;
}

void check_trace(const pc::IoTrace& trace, std::size_t bound, const char* call) {
    check(trace.entries.size() <= bound, "too many accesses for the call", call);
    for (const pc::TraceEntry& e : trace.entries) {
        switch (e.access) {
        case pc::Access::MemRead:
        case pc::Access::MemWrite:
            break;
        case pc::Access::PortOut:
            check(e.address == GC_INDEX || e.address == GC_DATA, "OUT outside the GC", call);
            break;
        case pc::Access::PortOutWord:
            check(e.address == GC_INDEX, "word OUT outside the GC", call);
            break;
        default:
            fuzz::fail("an access that drawing has no need of", call);
        }
    }
}

// Every pixel whose colour changed now has `colour`.
void check_pixels(const pc::VideoMemory& before, const pc::VideoMemory& after, int colour,
                  const char* call) {
    for (std::size_t offset = 0; offset < pc::PLANE_SIZE; ++offset) {
        const std::uint32_t was = before.cells[offset];
        const std::uint32_t now = after.cells[offset];
        if (was == now) continue;
        for (int bit = 0; bit < 8; ++bit) {
            const std::uint32_t mask = 0x01010101U << bit;
            if ((was & mask) == (now & mask)) continue;
            int c = 0;
            for (int p = 0; p < 4; ++p) c |= ((now >> (8 * p + bit)) & 1U) << p;
            check(c == colour, "a pixel changed to another colour than drawn", call);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto g = std::make_unique<Guarded>();
    fuzz::FuzzMachine& m = g->machine;
    Args in(data, size);

    static constexpr std::int16_t MODES[] = {0x0D, 0x10, 0x12};
    const std::uint8_t setup = in.byte();
    SETMODE(MODES[(setup & 0x7F) % 3]);
    const std::int16_t width = in.signed_word();
    if ((setup & 0x80) != 0) {
        BYTESPERLINE = width;
    } else {
        SETLINELENGTH(width);
    }

    auto before = std::make_unique<pc::VideoMemory>();
    pc::IoTrace& trace = m.machine.trace();
    for (int call = 0; call < MAX_CALLS && !in.done(); ++call) {
        const std::uint8_t op = in.byte();
        const AdapterState state = state_of(m);
        *before = m.machine.vga().memory();
        trace.clear();
        trace.enabled = true;

        const char* name = "";
        std::size_t bound = 0;
        int colour = 0;
        switch (op % 5) {
        case 0: {
            const std::int16_t x = in.signed_word(), y = in.signed_word(), c = in.signed_word();
            name = "PSET";
            PSET(x, y, c);
            bound = PSET_BOUND;
            colour = c & 0x0F;
            break;
        }
        case 1: {
            const std::int16_t x1 = in.signed_word(), y1 = in.signed_word();
            const std::int16_t x2 = in.signed_word(), y2 = in.signed_word();
            const std::uint8_t c = in.byte();
            name = "LINE";
            LINE(x1, y1, x2, y2, c);
            bound = line_bound(x1, y1, x2, y2);
            colour = c & 0x0F;
            break;
        }
        case 2: {
            const std::int16_t x1 = in.signed_word(), y = in.signed_word();
            const std::int16_t x2 = in.signed_word(), c = in.signed_word();
            name = "HLIN";
            HLIN(x1, y, x2, c);
            bound = line_bound(x1, y, x2, y);
            colour = c & 0x0F;
            break;
        }
        case 3: {
            const std::int16_t x = in.signed_word(), y1 = in.signed_word();
            const std::int16_t y2 = in.signed_word(), c = in.signed_word();
            name = "VLIN";
            VLIN(x, y1, y2, c);
            bound = line_bound(x, y1, x, y2);
            colour = c & 0x0F;
            break;
        }
        default: {
            const std::int16_t x = in.signed_word(), y = in.signed_word();
            const std::uint16_t xr = in.word(), yr = in.word();
            const std::uint16_t c = in.word(), fill = in.word();
            name = "ELLIPSE";
            ELLIPSE(x, y, xr, yr, c, fill);
            bound = ellipse_bound(xr, yr, fill);
            colour = c & 0x0F;
            break;
        }
        }

        trace.enabled = false;
        check(g->intact(), "memory around the machine was written", name);
        check(state_of(m) == state, "state besides the planes changed", name);
        check_trace(trace, bound, name);
        check_pixels(*before, m.machine.vga().memory(), colour, name);
    }
    return 0;
}
