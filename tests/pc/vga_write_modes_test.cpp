// The adapter's CPU access paths: latches, read modes and write modes.
#include "support/test_machine.h"

#include <gtest/gtest.h>

#include <array>

namespace {

constexpr std::uint16_t GC = 0x3CE;
constexpr std::uint16_t SEQ = 0x3C4;

struct Planes {
    std::array<std::uint8_t, 4> p;
};

class WriteModes : public ::testing::Test {
protected:
    test::TestMachine t;
    void SetUp() override { t.set_mode(0x12); }
    // The index goes in the low byte and the value in the high byte, so one word write sets both
    // the index port and the data port after it: gc(0x08, 0x3C) sends 3C08h.
    void gc(int index, int value) {
        t.machine.out_word(GC, static_cast<std::uint16_t>(value << 8 | index));
    }
    void map_mask(int value) {
        t.machine.out_word(SEQ, static_cast<std::uint16_t>(value << 8 | 0x02));
    }
    // Stores straight into plane memory, past the latches and write modes, so a test can change
    // memory while the latches keep older bytes.
    void put(std::uint16_t offset, Planes v) {
        for (int p = 0; p < 4; ++p)
            t.vga().memory().set_plane(p, offset, v.p[static_cast<std::size_t>(p)]);
    }
    Planes get(std::uint16_t offset) {
        Planes v{};
        for (int p = 0; p < 4; ++p)
            v.p[static_cast<std::size_t>(p)] = t.vga().memory().plane(p, offset);
        return v;
    }
};

struct WriteCase {
    const char* name;
    int mode;   // GC 05h
    // This is the whole of register 03h: the low three bits are the rotate count and bits 3 and 4
    // choose the function, 08h for AND, 10h for OR and 18h for XOR.
    int rotate; // GC 03h
    int set_reset;
    int enable;
    int bit_mask;
    int map_mask;
    std::uint8_t cpu;
    Planes latched; // what the latches hold (from the read before the write)
    Planes expect;
};

TEST_F(WriteModes, CombinationsOfModeFunctionSetResetBitMaskAndMapMask) {
    const Planes L{{0xF0, 0x0F, 0xAA, 0x55}};
    // Bits cleared in the bit mask come from the latch: with mask 0Fh plane 0 becomes (3Ch & 0Fh)
    // | (F0h & F0h) = FCh. In the last case mode 3 rotates F0h by 4 to 0Fh, ANDs it with 3Ch to
    // get 0Ch, and uses that as the mask for the set/reset colour, so plane 0 is again 0Ch | F0h =
    // FCh.
    const WriteCase cases[] = {
        {"mode 0 replace", 0, 0x00, 0, 0, 0xFF, 0x0F, 0x3C, L, {{0x3C, 0x3C, 0x3C, 0x3C}}},
        {"mode 0 rotate by 4", 0, 0x04, 0, 0, 0xFF, 0x0F, 0x3C, L, {{0xC3, 0xC3, 0xC3, 0xC3}}},
        {"mode 0 rotate by 1", 0, 0x01, 0, 0, 0xFF, 0x0F, 0x81, L, {{0xC0, 0xC0, 0xC0, 0xC0}}},
        {"mode 0 AND", 0, 0x08, 0, 0, 0xFF, 0x0F, 0x3C, L, {{0x30, 0x0C, 0x28, 0x14}}},
        {"mode 0 OR", 0, 0x10, 0, 0, 0xFF, 0x0F, 0x3C, L, {{0xFC, 0x3F, 0xBE, 0x7D}}},
        {"mode 0 XOR", 0, 0x18, 0, 0, 0xFF, 0x0F, 0x3C, L, {{0xCC, 0x33, 0x96, 0x69}}},
        {"mode 0 bit mask keeps latch bits",
         0,
         0x00,
         0,
         0,
         0x0F,
         0x0F,
         0x3C,
         L,
         {{0xFC, 0x0C, 0xAC, 0x5C}}},
        {"mode 0 set/reset on planes 0 and 2",
         0,
         0x00,
         0x05,
         0x05,
         0xFF,
         0x0F,
         0x3C,
         L,
         {{0xFF, 0x3C, 0xFF, 0x3C}}},
        {"mode 0 set/reset colour 0 all planes",
         0,
         0x00,
         0x00,
         0x0F,
         0x81,
         0x0F,
         0xFF,
         L,
         {{0x70, 0x0E, 0x2A, 0x54}}},
        {"mode 0 map mask planes 1 and 3 only",
         0,
         0x00,
         0,
         0,
         0xFF,
         0x0A,
         0x3C,
         L,
         {{0x00, 0x3C, 0x00, 0x3C}}},
        {"mode 1 copies the latches", 1, 0x18, 0x0F, 0x0F, 0x00, 0x0F, 0x00, L, L},
        {"mode 2 expands colour 9", 2, 0x00, 0, 0, 0xFF, 0x0F, 0x09, L, {{0xFF, 0x00, 0x00, 0xFF}}},
        {"mode 2 with bit mask 01h",
         2,
         0x00,
         0,
         0,
         0x01,
         0x0F,
         0x0F,
         L,
         {{0xF1, 0x0F, 0xAB, 0x55}}},
        {"mode 2 ignores rotation and set/reset",
         2,
         0x03,
         0x0F,
         0x0F,
         0xFF,
         0x0F,
         0x02,
         L,
         {{0x00, 0xFF, 0x00, 0x00}}},
        {"mode 3 CPU byte masks set/reset colour",
         3,
         0x00,
         0x06,
         0x00,
         0xFF,
         0x0F,
         0xF0,
         L,
         {{0x00, 0xFF, 0xFA, 0x05}}},
        {"mode 3 rotated CPU byte ANDed with bit mask",
         3,
         0x04,
         0x0F,
         0x00,
         0x3C,
         0x0F,
         0xF0,
         L,
         {{0xFC, 0x0F, 0xAE, 0x5D}}},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        put(0x1234, c.latched);
        (void)t.machine.peek(pc::VIDEO_SEGMENT, 0x1234); // loads the latches
        // A write that took its old bits from memory instead of the latches would now give a wrong
        // byte, as 11h and F0h differ.
        put(0x1234, Planes{{0x11, 0x22, 0x33, 0x44}});   // memory differs from the latches
        gc(0x05, c.mode);
        gc(0x03, c.rotate);
        gc(0x00, c.set_reset);
        gc(0x01, c.enable);
        gc(0x08, c.bit_mask);
        map_mask(c.map_mask);
        t.machine.poke(pc::VIDEO_SEGMENT, 0x1234, c.cpu);
        Planes expect = c.expect;
        const Planes before{{0x11, 0x22, 0x33, 0x44}};
        // Planes outside the map mask keep what memory held just before the write, not the latch.
        // With mask 0Ah planes 0 and 2 stay at 11h and 33h, whatever the table lists for them.
        for (int p = 0; p < 4; ++p)
            if (!(c.map_mask & (1 << p)))
                expect.p[static_cast<std::size_t>(p)] = before.p[static_cast<std::size_t>(p)];
        EXPECT_EQ(get(0x1234).p, expect.p);
    }
}

TEST_F(WriteModes, ReadModeZeroReturnsTheSelectedPlaneAndLoadsAllLatches) {
    put(0x0100, Planes{{0x12, 0x34, 0x56, 0x78}});
    for (int plane = 0; plane < 4; ++plane) {
        gc(0x04, plane);
        EXPECT_EQ(t.machine.peek(pc::VIDEO_SEGMENT, 0x0100), 0x12 + 0x22 * plane);
    }
    // Plane 0 is the lowest byte. The reads selected one plane at a time, yet all four bytes are
    // latched.
    EXPECT_EQ(t.vga().latches(), 0x78563412u);
}

TEST_F(WriteModes, ReadModeOneComparesColoursWithDontCare) {
    // Pixels (bit 7 first): colours 0,1,2,3,4,5,14,15 across the four planes.
    put(0x0200, Planes{{0b01010101, 0b00110011, 0b00001111, 0b00000011}});
    // Bit 3 selects read mode 1, in which a result bit is 1 where the pixel equals the compare
    // colour in the planes that register 07h includes.
    gc(0x05, 0x08);
    gc(0x02, 0x05);
    gc(0x07, 0x0F);
    EXPECT_EQ(t.machine.peek(pc::VIDEO_SEGMENT, 0x0200), 0b00000100); // only colour 5 matches
    gc(0x07, 0x01); // compare plane 0 only: the odd colours
    EXPECT_EQ(t.machine.peek(pc::VIDEO_SEGMENT, 0x0200), 0b01010101);
    gc(0x07, 0x00); // nothing compared: every pixel matches
    EXPECT_EQ(t.machine.peek(pc::VIDEO_SEGMENT, 0x0200), 0xFF);
}

TEST_F(WriteModes, OnlyTheVideoSegmentIsDecoded) {
    put(0x0010, Planes{{0xAB, 0, 0, 0}});
    // Nothing answers at this segment, so the read gives FFh and not the ABh in plane 0, and the
    // write below leaves that byte alone.
    EXPECT_EQ(t.machine.peek(0xB800, 0x0010), 0xFF);
    t.machine.poke(0xB800, 0x0010, 0x00);
    EXPECT_EQ(get(0x0010).p[0], 0xAB);
}

} // namespace
