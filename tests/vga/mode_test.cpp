// SETMODE, SETLINELENGTH, RETRACE and SETVIEWPOSITION: the BIOS call, the
// Offset register, and the view written just after a vertical retrace.
#include "vga/vga.h"

#include "support/test_machine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using pc::Access;
using pc::TraceEntry;
using Trace = std::vector<TraceEntry>;

constexpr std::uint16_t STATUS = 0x3DA;

bool is_status_read(const TraceEntry& e) {
    return e.access == Access::PortIn && e.address == STATUS;
}
bool in_retrace(const TraceEntry& e) {
    return (e.value & 0x08) != 0;
}

// The polls of a wait for the end of a vertical retrace: reads of 3DAh with
// bit 3 clear (display), then with bit 3 set (retrace), then exactly one with
// bit 3 clear. Returns how many reads saw the display before the retrace;
// `next` is left at the first entry after the polls.
int expect_retrace_polls(const Trace& t, std::size_t& next) {
    std::size_t i = 0;
    int before = 0;
    while (i < t.size() && is_status_read(t[i]) && !in_retrace(t[i])) ++i, ++before;
    const std::size_t retrace_from = i;
    while (i < t.size() && is_status_read(t[i]) && in_retrace(t[i])) ++i;
    EXPECT_GT(i, retrace_from) << "no poll saw the retrace";
    EXPECT_LT(i, t.size());
    if (i < t.size()) {
        EXPECT_TRUE(is_status_read(t[i]) && !in_retrace(t[i])) << "the wait did not end on a poll";
        ++i;
    }
    next = i;
    return before;
}

// The whole trace of SETVIEWPOSITION: the polls, CLI, the flip-flop read, the
// start address high and low bytes, index 33h and the panning to 3C0h, STI.
int expect_view_trace(const Trace& t, std::uint16_t start, std::uint8_t pan) {
    std::size_t next = 0;
    const int before = expect_retrace_polls(t, next);
    const Trace rest(t.begin() + static_cast<std::ptrdiff_t>(std::min(next, t.size())), t.end());
    EXPECT_EQ(rest.size(), 7u);
    if (rest.size() != 7u) return before;
    EXPECT_EQ(rest[0], (TraceEntry{Access::Disable, 0, 0}));
    EXPECT_TRUE(is_status_read(rest[1])) << "flip-flop reset";
    EXPECT_EQ(rest[2], (TraceEntry{Access::PortOutWord, 0x3D4,
                                   static_cast<std::uint16_t>((start & 0xFF00) | 0x0C)}));
    EXPECT_EQ(rest[3], (TraceEntry{Access::PortOutWord, 0x3D4,
                                   static_cast<std::uint16_t>((start & 0x00FF) << 8 | 0x0D)}));
    EXPECT_EQ(rest[4], (TraceEntry{Access::PortOut, 0x3C0, 0x33}));
    EXPECT_EQ(rest[5], (TraceEntry{Access::PortOut, 0x3C0, pan}));
    EXPECT_EQ(rest[6], (TraceEntry{Access::Enable, 0, 0}));
    return before;
}

// Ticks from the mode set to the end of the first vertical retrace, and the
// frame length, of the mode the machine is in.
struct Timing {
    std::uint64_t line;
    std::uint64_t retrace_start;
    std::uint64_t retrace_end;
    std::uint64_t frame;
};

Timing timing_of(test::TestMachine& m, std::uint64_t mode_set_at) {
    const pc::ScanTiming& s = m.vga().timing();
    return {s.ticks_per_line,
            mode_set_at + static_cast<std::uint64_t>(s.retrace_start) * s.ticks_per_line,
            mode_set_at + static_cast<std::uint64_t>(s.retrace_end) * s.ticks_per_line,
            s.frame_ticks()};
}

TEST(SetMode, PassesTheLowByteOfTheModeToTheBios) {
    struct Case {
        std::int16_t mode;
        std::uint16_t ax;
    };
    for (const Case c :
         {Case{0x0012, 0x0012}, Case{0x000D, 0x000D}, Case{0x7F10, 0x0010}, Case{-253, 0x0003}}) {
        SCOPED_TRACE(c.mode);
        test::TestMachine m;
        m.start_trace();
        SETMODE(c.mode);
        EXPECT_EQ(m.trace().entries, (Trace{{Access::Interrupt, 0x10, c.ax}}));
        EXPECT_EQ(m.machine.video_mode(), c.ax);
    }
}

TEST(SetMode, BitSevenReachesTheBiosAndKeepsVideoMemory) {
    test::TestMachine m;
    SETMODE(0x12);
    m.vga().memory().cells[100] = 0x01020304;
    m.start_trace();
    SETMODE(0x92);
    EXPECT_EQ(m.trace().entries, (Trace{{Access::Interrupt, 0x10, 0x0092}}));
    EXPECT_EQ(m.vga().memory().cells[100], 0x01020304u);
    SETMODE(0x12);
    EXPECT_EQ(m.vga().memory().cells[100], 0u);
}

TEST(SetLineLength, ClampsStoresAndSetsTheOffsetRegister) {
    struct Case {
        std::int16_t bytes;
        std::int16_t stored;
        std::uint8_t offset;
    };
    const Case cases[] = {
        {0, 40, 0x14},
        {39, 40, 0x14},
        {40, 40, 0x14},
        {80, 80, 0x28},
        {120, 120, 0x3C},
        {320, 320, 0xA0},
        {321, 320, 0xA0},
        {-1, 320, 0xA0},
        {-32768, 320, 0xA0},
        // An odd width is made even, as the display can only show even ones.
        {81, 80, 0x28},
        {41, 40, 0x14},
        {319, 318, 0x9F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        test::TestMachine m;
        m.set_mode(0x10);
        BYTESPERLINE = 40;
        m.start_trace();
        SETLINELENGTH(c.bytes);
        EXPECT_EQ(BYTESPERLINE, c.stored);
        EXPECT_EQ(m.trace().entries, (Trace{{Access::PortOutWord, 0x3D4, 0x0013},
                                            {Access::PortOutWord, 0x3D5, c.offset}}));
        EXPECT_EQ(m.vga().crtc(0x13), c.offset);
        EXPECT_EQ(m.vga().bytes_per_line(), BYTESPERLINE) << "the display disagrees";
    }
}

TEST(Retrace, WaitsForTheEndOfARetraceAndReturnsWithInterruptsDisabled) {
    test::TestMachine m;
    m.set_mode(0x12);
    const Timing t = timing_of(m, m.clock.now_ticks());
    m.clock.wait_until(t.retrace_start - 10 * t.line);
    m.start_trace();
    RETRACE();
    std::size_t next = 0;
    EXPECT_GT(expect_retrace_polls(m.trace().entries, next), 0);
    EXPECT_EQ(m.trace().entries.size(), next + 1);
    EXPECT_EQ(m.trace().entries.back(), (TraceEntry{Access::Disable, 0, 0}));
    EXPECT_FALSE(m.machine.interrupts_enabled());
    EXPECT_GE(m.clock.now_ticks(), t.retrace_end);
    EXPECT_LT(m.clock.now_ticks(), t.retrace_end + t.line);
}

TEST(SetViewPosition, WritesStartAddressAndPanningAfterTheRetrace) {
    struct Case {
        std::uint8_t mode;
        std::int16_t bytes_per_line;
        std::int16_t x, y;
        std::uint16_t start;
        std::uint8_t pan;
    };
    const Case cases[] = {
        {0x0D, 80, 0, 0, 0x0000, 0},
        {0x0D, 80, 13, 7, 0x0231, 5}, // 7 * 80 + 1 = 561
        // The largest views of the demo: Y * BYTESPERLINE + 40, no wrap.
        {0x0D, 80, 320, 600, 48040, 0},
        {0x10, 120, 320, 190, 22840, 0},
        {0x12, 120, 320, 60, 7240, 0},
        // Beyond the segment the address wraps at 64 KiB; X shifts unsigned.
        {0x0D, 80, 16, 1000, 14466, 0}, // 80002 - 65536
        {0x12, 120, 0, -1, 65416, 0},   // 65536 - 120
        {0x12, 120, -1, 0, 8191, 7},    // FFFFh shr 3
        {0x12, 120, -32768, -32768, 4096, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "(" << c.x << ", " << c.y << ") at " << c.bytes_per_line);
        test::TestMachine m;
        m.set_mode(c.mode);
        SETLINELENGTH(c.bytes_per_line);
        m.start_trace();
        SETVIEWPOSITION(c.x, c.y);
        expect_view_trace(m.trace().entries, c.start, c.pan);
        EXPECT_EQ(m.vga().programmed_start_address(), c.start);
        EXPECT_EQ(m.vga().attribute(0x13), c.pan);
        EXPECT_TRUE(m.machine.interrupts_enabled());
        // Index 13h with the palette address source set, flip-flop at index.
        EXPECT_EQ(m.vga().read_port(0x3C0), 0x33);
        EXPECT_TRUE(m.vga().display_enabled());
        EXPECT_FALSE(m.vga().attribute_flip_flop_data());
    }
}

TEST(SetViewPosition, CalledDuringARetraceWritesWhenThatRetraceEnds) {
    test::TestMachine m;
    m.set_mode(0x12);
    SETLINELENGTH(120);
    const Timing t = timing_of(m, m.clock.now_ticks());
    m.clock.wait_until(t.retrace_start + t.line); // halfway through the retrace
    m.start_trace();
    SETVIEWPOSITION(13, 7);
    EXPECT_EQ(expect_view_trace(m.trace().entries, 7 * 120 + 1, 5), 0)
        << "the first poll already sees the retrace";
    EXPECT_GE(m.clock.now_ticks(), t.retrace_end);
    EXPECT_LT(m.clock.now_ticks(), t.retrace_end + t.line);
}

TEST(SetViewPosition, CalledDuringTheDisplayWaitsForTheNextRetrace) {
    test::TestMachine m;
    m.set_mode(0x10);
    SETLINELENGTH(80);
    const Timing t = timing_of(m, m.clock.now_ticks());
    m.clock.wait_until(t.line * 100);
    m.start_trace();
    SETVIEWPOSITION(13, 7);
    EXPECT_GT(expect_view_trace(m.trace().entries, 561, 5), 0);
    EXPECT_GE(m.clock.now_ticks(), t.retrace_end);
    EXPECT_LT(m.clock.now_ticks(), t.retrace_end + t.line);

    // The CRTC takes the new address up at the start of the next retrace, and
    // the panning comes with it.
    EXPECT_EQ(m.vga().latched_start_address(), 0);
    m.clock.wait_until(t.retrace_end + t.frame);
    m.vga().catch_up();
    EXPECT_EQ(m.vga().latched_start_address(), 561);
    EXPECT_EQ(m.vga().latched_pel_panning(), 5);
}

TEST(SetViewPosition, CalledJustAfterARetraceWaitsAWholeFrame) {
    test::TestMachine m;
    m.set_mode(0x0D);
    SETLINELENGTH(80);
    const Timing t = timing_of(m, m.clock.now_ticks());
    m.clock.wait_until(t.retrace_end + 1);
    SETVIEWPOSITION(0, 0);
    const std::uint64_t first = m.clock.now_ticks();
    EXPECT_GE(first, t.retrace_end + t.frame);
    EXPECT_LT(first, t.retrace_end + t.frame + t.line);

    // Two calls in a row return one frame apart: the pace of the demo loop.
    SETVIEWPOSITION(1, 0);
    EXPECT_GE(m.clock.now_ticks(), first + t.frame);
    EXPECT_LT(m.clock.now_ticks(), first + t.frame + t.line);
}

} // namespace
