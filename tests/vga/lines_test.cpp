// PSET, LINE, HLIN, VLIN and PIXELADDR: the graphics controller writes and
// the read-modify-writes of video memory, and the pixels they leave.
#include "vga/vga.h"

#include "lines_trace.h"
#include "support/test_machine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using lines::mask;
using lines::Op;
using lines::Pixel;
using lines::Pixels;
using lines::rmw;
using pc::Access;
using pc::TraceEntry;
using Trace = std::vector<TraceEntry>;

// A machine in mode 12h with the given line width, tracing from now on.
struct Screen {
    test::TestMachine m;
    // Tracing starts last, so the port writes of the mode set and of SETLINELENGTH stay out of the
    // trace. lines::line_ops needs this, as it takes the first three entries for the start of the
    // LINE call.
    explicit Screen(std::int16_t bytes_per_line) {
        m.set_mode(0x12);
        SETLINELENGTH(bytes_per_line);
        m.start_trace();
    }
    // A reference to the live entries, not a copy: a later drawing call changes what it shows.
    const Trace& trace() { return m.trace().entries; }
    pc::VideoMemory& memory() { return m.vga().memory(); }
};

// The pixels of a line, from its closed form rather than the incremental
// algorithm: after i steps along the major axis the minor coordinate has
// moved by i * minor / major rounded to nearest, halves away from the start.
Pixels reference_line(int x1, int y1, int x2, int y2) {
    Pixels pixels;
    // Vertical lines and single points are handled here, which leaves dx above zero for the
    // division by 2 * dx below.
    if (x1 == x2) {
        for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y) pixels.insert({x1, y});
        return pixels;
    }
    // Drawing from left to right makes the result independent of the order of the end points, so
    // halves always round away from the left end.
    if (x2 < x1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const int dx = x2 - x1;
    const int dy = std::abs(y2 - y1);
    const int sy = y2 < y1 ? -1 : 1;
    // Adding half the divisor before dividing rounds to nearest. For (0, 0) to (4, 2) the
    // quotients are 4/8, 8/8, 12/8, 16/8 and 20/8, giving rows 0, 1, 1, 2, 2. At exactly 45
    // degrees this branch is taken and both coordinates move on each step.
    if (dy <= dx) {
        for (int i = 0; i <= dx; ++i)
            pixels.insert({x1 + i, y1 + sy * ((2 * i * dy + dx) / (2 * dx))});
    } else {
        for (int i = 0; i <= dy; ++i)
            pixels.insert({x1 + (2 * i * dx + dy) / (2 * dy), y1 + sy * i});
    }
    return pixels;
}

// The steps of a diagonal from (0, 0): each pixel is on a row of its own, so no two share a mask
// or a write. At 120 bytes per line, pixel 9 gives mask 40h and offset 9 * 120 + 1 = 1081.
std::vector<Op> diagonal_ops(int n, int bytes_per_line) {
    std::vector<Op> ops;
    for (int i = 0; i < n; ++i) {
        ops.push_back(mask(static_cast<std::uint8_t>(0x80 >> (i & 7))));
        ops.push_back(rmw(static_cast<std::uint16_t>(i * bytes_per_line + i / 8)));
    }
    return ops;
}

Pixels row_of(int x1, int x2, int y) {
    Pixels p;
    for (int x = x1; x <= x2; ++x) p.insert({x, y});
    return p;
}

Pixels column_of(int x, int y1, int y2) {
    Pixels p;
    for (int y = y1; y <= y2; ++y) p.insert({x, y});
    return p;
}

// One drawing call and what it must leave. The colour must equal the one passed inside draw, since
// it is checked against the Set/Reset write; ops holds just the steps between the fixed register
// writes at both ends.
struct LineCase {
    std::string name;
    std::int16_t bytes_per_line;
    std::uint8_t colour;
    // Run later by the test, once a Screen with the right line width exists.
    std::function<void()> draw;
    std::vector<Op> ops;
    Pixels pixels;
};

std::vector<LineCase> line_cases() {
    // 960 pixels fill bytes 0 to 118 as one run under a single mask. The last byte gets its own
    // mask write, even though that mask is FFh again.
    std::vector<Op> hlin_ops{mask(0xFF)};
    for (std::uint16_t o = 0; o < 119; ++o) hlin_ops.push_back(rmw(o));
    hlin_ops.push_back(mask(0xFF));
    hlin_ops.push_back(rmw(119));

    // Column 5 is bit 80h shr 5 = 04h. The mask is set once and the offset then grows by 80 a row,
    // from 400 to 1600; the upward call expects this same top-down order.
    std::vector<Op> vlin_ops{mask(0x04)};
    for (int y = 5; y <= 20; ++y) vlin_ops.push_back(rmw(static_cast<std::uint16_t>(y * 80)));

    const Pixels shallow{{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}};
    // Neighbouring pixels in the same byte and row share one write: x = 1 and 2 on row 1 combine
    // to 40h | 20h = 60h at offset 120.
    const std::vector<Op> shallow_ops{mask(0x80), rmw(0),     mask(0x60),
                                      rmw(120),   mask(0x18), rmw(240)};
    const Pixels steep{{0, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}};
    // A steep line changes row with each pixel, so nothing is combined, and the mask is sent again
    // even when it repeats, as 40h does for rows 1 and 2.
    const std::vector<Op> steep_ops{mask(0x80), rmw(0),     mask(0x40), rmw(120),   mask(0x40),
                                    rmw(240),   mask(0x20), rmw(360),   mask(0x20), rmw(480)};
    // Row 10 starts at 1200. Pixels 10 to 15 are the low six bits of byte 1201 and 16 to 20 the
    // high five of byte 1202. The FFh for whole bytes between the edges is sent although there are
    // none here.
    const std::vector<Op> row_ops{mask(0x3F), rmw(1201), mask(0xFF), mask(0xF8), rmw(1202)};

    Pixels diagonal;
    for (int i = 0; i <= 10; ++i) diagonal.insert({i, i});

    // In the horizontal cases a start on a byte boundary has no left edge step: 8 to 15 begins
    // with the FFh of the whole-byte run, which is empty, and then writes its byte under the right
    // edge mask, also FFh.
    return {
        {"single pixel",
         120,
         15,
         [] { LINE(10, 10, 10, 10, 15); },
         {mask(0x20), rmw(1201)},
         {{10, 10}}},
        // The decision value 0 takes the minor step.
        {"x-major 4,2", 120, 4, [] { LINE(0, 0, 4, 2, 4); }, shallow_ops, shallow},
        {"x-major 4,2 exchanged", 120, 4, [] { LINE(4, 2, 0, 0, 4); }, shallow_ops, shallow},
        {"y-major 2,4", 120, 6, [] { LINE(0, 0, 2, 4, 6); }, steep_ops, steep},
        {"y-major 2,4 exchanged", 120, 6, [] { LINE(2, 4, 0, 0, 6); }, steep_ops, steep},
        {"y-major upwards",
         120,
         7,
         [] { LINE(0, 4, 2, 0, 7); },
         {mask(0x80), rmw(480), mask(0x40), rmw(360), mask(0x40), rmw(240), mask(0x20), rmw(120),
          mask(0x20), rmw(0)},
         {{0, 4}, {1, 3}, {1, 2}, {2, 1}, {2, 0}}},
        // The run ends at a byte boundary and a row step at once.
        {"x-major upwards across a byte",
         120,
         3,
         [] { LINE(6, 1, 9, 0, 3); },
         {mask(0x03), rmw(120), mask(0xC0), rmw(1)},
         {{6, 1}, {7, 1}, {8, 0}, {9, 0}}},
        {"45 degrees, one write per pixel", 120, 2, [] { LINE(0, 0, 10, 10, 2); },
         diagonal_ops(11, 120), diagonal},
        {"x-major runs per byte and row",
         120,
         5,
         [] { LINE(0, 0, 9, 1, 5); },
         {mask(0xF8), rmw(0), mask(0x07), rmw(120), mask(0xC0), rmw(121)},
         [] {
             // The row changes between x = 4 and x = 5, where (2 * 5 + 9) / 18 first reaches 1.
             // That splits byte 0 into masks F8h and 07h.
             Pixels p = row_of(0, 4, 0);
             p.merge(row_of(5, 9, 1));
             return p;
         }()},
        {"horizontal 10..20", 120, 8, [] { LINE(10, 10, 20, 10, 8); }, row_ops, row_of(10, 20, 10)},
        {"horizontal 20..10", 120, 8, [] { LINE(20, 10, 10, 10, 8); }, row_ops, row_of(10, 20, 10)},
        {"horizontal in one byte",
         120,
         9,
         [] { LINE(3, 5, 6, 5, 9); },
         {mask(0x1E), rmw(600)},
         row_of(3, 6, 5)},
        {"horizontal 1..6",
         120,
         10,
         [] { LINE(1, 0, 6, 0, 10); },
         {mask(0x7E), rmw(0)},
         row_of(1, 6, 0)},
        {"horizontal one whole byte",
         120,
         11,
         [] { LINE(8, 0, 15, 0, 11); },
         {mask(0xFF), mask(0xFF), rmw(1)},
         row_of(8, 15, 0)},
        {"horizontal two bytes",
         120,
         12,
         [] { LINE(7, 0, 8, 0, 12); },
         {mask(0x01), rmw(0), mask(0xFF), mask(0x80), rmw(1)},
         row_of(7, 8, 0)},
        {"HLIN across a 960-pixel line", 120, 1, [] { HLIN(0, 0, 959, 1); }, hlin_ops,
         row_of(0, 959, 0)},
        {"VLIN downwards", 80, 9, [] { VLIN(5, 5, 20, 9); }, vlin_ops, column_of(5, 5, 20)},
        {"VLIN upwards", 80, 9, [] { VLIN(5, 20, 5, 9); }, vlin_ops, column_of(5, 5, 20)},
        // Only the low four bits of the colour reach the planes.
        {"colour above 15",
         120,
         0xF4,
         [] { LINE(0, 3, 7, 3, 0xF4); },
         {mask(0xFF), mask(0xFF), rmw(360)},
         row_of(0, 7, 3)},
    };
}

TEST(Line, DrawsEachCaseWithTheExpectedWritesAndPixels) {
    for (const LineCase& c : line_cases()) {
        SCOPED_TRACE(c.name);
        // A new machine for each case, because the pixel check reads the whole of video memory and
        // would find what an earlier case had drawn.
        Screen s(c.bytes_per_line);
        c.draw();
        // The full colour byte is expected in the Set/Reset write, so F4h appears here as it was
        // passed, while the pixels below are compared with its low four bits.
        EXPECT_EQ(lines::line_ops(s.trace(), c.colour), c.ops);
        EXPECT_EQ(lines::coloured_pixels(s.memory(), c.bytes_per_line),
                  lines::all_of_colour(c.pixels, c.colour & 0x0F));
        lines::expect_resting_state(s.m.vga());
    }
}

TEST(Line, OffsetsWrapAtTheEndOfTheSegment) {
    {
        SCOPED_TRACE("HLIN on the row that crosses offset 65535");
        Screen s(120);
        HLIN(0, 546, 959, 3); // 546 * 120 = 65520
        std::vector<Op> ops{mask(0xFF)};
        // The cast wraps the offset: i = 15 is byte 65535 and i = 16 is byte 0, so the last byte
        // of the row, i = 119, is 103.
        for (int i = 0; i < 119; ++i) ops.push_back(rmw(static_cast<std::uint16_t>(65520 + i)));
        ops.push_back(mask(0xFF));
        ops.push_back(rmw(103));
        EXPECT_EQ(lines::line_ops(s.trace(), 3), ops);
    }
    {
        SCOPED_TRACE("VLIN across the end");
        Screen s(120);
        // Row 547 is 547 * 120 = 65640, which wraps to 104.
        VLIN(0, 545, 547, 5);
        EXPECT_EQ(lines::line_ops(s.trace(), 5),
                  (std::vector<Op>{mask(0x80), rmw(65400), rmw(65520), rmw(104)}));
    }
    {
        // x = -6 is byte FFFFh shr 3; the line goes on byte by byte from there.
        SCOPED_TRACE("a row from x = -6");
        Screen s(80);
        // FFFAh has low bits 2, so the first mask is 3Fh for x = -6 to -1. Pixels 0 to 7 then fall
        // in byte 8192, not byte 0, and 8 to 10 in byte 8193 with mask E0h.
        LINE(-6, 0, 10, 0, 7);
        EXPECT_EQ(
            lines::line_ops(s.trace(), 7),
            (std::vector<Op>{mask(0x3F), rmw(8191), mask(0xFF), rmw(8192), mask(0xE0), rmw(8193)}));
    }
    {
        SCOPED_TRACE("a slope from row -1");
        Screen s(80);
        // The row changes after two of the four pixels, and 65456 + 80 wraps to 0.
        LINE(0, -1, 3, 0, 7); // row -1 is offset 65456
        EXPECT_EQ(lines::line_ops(s.trace(), 7),
                  (std::vector<Op>{mask(0xC0), rmw(65456), mask(0x30), rmw(0)}));
    }
    {
        SCOPED_TRACE("PSET on row -1");
        Screen s(80);
        PSET(9, -1, 2);
        // A cell packs the four planes, plane 1 in bits 8 to 15. Colour 2 sets plane 1 alone, and
        // x = 9 is bit 40h of its byte.
        EXPECT_EQ(s.memory().cells[65457], 0x00004000u);
    }
}

TEST(Pset, WritesOnePixelInWriteModeTwo) {
    Screen s(120);
    // Byte 0 holds pixels of colours 1..8 before; the rightmost one becomes 15.
    for (int x = 0; x < 8; ++x) lines::set_pixel(s.memory(), 120, x, 0, x + 1);
    const std::uint32_t before = s.memory().cells[0];
    PSET(7, 0, 15);

    const Trace& t = s.trace();
    // Stops here on a wrong length, since t[4] is read below.
    ASSERT_EQ(t.size(), 10u);
    // Write mode 2 and the bit mask are set first, then the read loads the latches that supply the
    // seven masked-off pixels, and the write carries the colour. The last four entries restore
    // mode 0 and mask FFh. The value read is copied from the trace, so it is not itself checked.
    const Trace expected{
        {Access::PortOut, 0x3CE, 0x05},   {Access::PortOut, 0x3CF, 0x02},
        {Access::PortOut, 0x3CE, 0x08},   {Access::PortOut, 0x3CF, 0x01},
        {Access::MemRead, 0, t[4].value}, {Access::MemWrite, 0, 0x0F},
        {Access::PortOut, 0x3CE, 0x05},   {Access::PortOut, 0x3CF, 0x00},
        {Access::PortOut, 0x3CE, 0x08},   {Access::PortOut, 0x3CF, 0xFF},
    };
    EXPECT_EQ(t, expected);
    for (int x = 0; x < 7; ++x) EXPECT_EQ(s.memory().pixel(0, 120, x, 0), x + 1) << x;
    EXPECT_EQ(s.memory().pixel(0, 120, 7, 0), 15);
    // Setting bit 0 of each plane byte on both sides hides the pixel that was drawn, so the other
    // 28 bits must match exactly.
    EXPECT_EQ(s.memory().cells[0] | 0x01010101u, before | 0x01010101u);
    lines::expect_resting_state(s.m.vga());
}

TEST(Pset, UsesTheLowFourBitsOfTheColour) {
    Screen s(80);
    PSET(13, 7, 500); // low byte F4h
    ASSERT_EQ(s.trace().size(), 10u);
    // The byte is written with all its bits, F4h; in write mode 2 the adapter uses just the low
    // four, which is why the pixel below has colour 4.
    EXPECT_EQ(s.trace()[5], (TraceEntry{Access::MemWrite, 7 * 80 + 1, 0xF4}));
    EXPECT_EQ(s.trace()[3], (TraceEntry{Access::PortOut, 0x3CF, 0x04}));
    EXPECT_EQ(lines::coloured_pixels(s.memory(), 80), lines::all_of_colour({{13, 7}}, 4));
    lines::expect_resting_state(s.m.vga());
}

TEST(PixelAddr, GivesTheByteOffsetAndBitShift) {
    struct Case {
        std::int16_t bytes_per_line, x, y;
        std::uint16_t offset;
        std::uint8_t shift;
    };
    // The offset is y * width plus x shifted right by 3 as an unsigned value, modulo 65536; the
    // shift is 7 - (x & 7). For (13, 7) at 80 that is 560 + 1 = 561 and 7 - 5 = 2. For x = -1 it
    // is FFFFh shr 3 = 8191.
    const Case cases[] = {
        {80, 0, 0, 0, 7},         {80, 7, 0, 0, 0},
        {80, 13, 7, 561, 2},      {120, 959, 539, 64799, 0},
        {80, 639, 799, 63999, 0}, {80, -1, 0, 8191, 0},
        {120, 0, -1, 65416, 7},   {120, 32767, 32767, 3975, 0},
    };
    test::TestMachine m;
    m.set_mode(0x12);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << " at " << c.bytes_per_line);
        // Set directly, as PIXELADDR needs the variable but not the display's Offset register.
        BYTESPERLINE = c.bytes_per_line;
        m.start_trace();
        std::uint16_t offset = 0;
        std::uint8_t shift = 0;
        PIXELADDR(c.x, c.y, offset, shift);
        EXPECT_EQ(offset, c.offset);
        EXPECT_EQ(shift, c.shift);
        EXPECT_TRUE(m.trace().entries.empty()) << "PIXELADDR touches no port or memory";
    }
}

// Random lines and pixels over a screen full of random colours: each call
// changes exactly its own pixels, every byte it touches is read just before it
// is written and written once, and the graphics controller ends at rest.
TEST(Line, RandomLinesChangeExactlyTheirOwnPixels) {
    constexpr int BPL = 120;
    constexpr int W = BPL * 8;
    // 540 rows of 120 bytes take 64800 bytes, so no offset wraps in this test.
    constexpr int H = 540;
    Screen s(BPL);
    // The fixed seed and the plain remainder in pick give the same lines on every run and with any
    // standard library.
    std::mt19937 rng(20240601);
    for (auto& cell : s.memory().cells) cell = rng();
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };

    for (int round = 0; round < 400; ++round) {
        int x1 = pick(W), y1 = pick(H), x2 = pick(W), y2 = pick(H);
        // Two rounds in five keep their random end points; the others force shapes that random
        // points would seldom give.
        switch (round % 5) {
        case 0:
            y2 = y1;
            break; // horizontal
        case 1:
            x2 = x1;
            break; // vertical
        case 2:    // short
            // An offset of -10 to 10 from the first point, kept on the screen; both can be 0,
            // which gives a single pixel.
            x2 = std::clamp(x1 + pick(21) - 10, 0, W - 1);
            y2 = std::clamp(y1 + pick(21) - 10, 0, H - 1);
            break;
        default:
            break;
        }
        const int colour = pick(16);
        SCOPED_TRACE(testing::Message() << "LINE(" << x1 << ", " << y1 << ", " << x2 << ", " << y2
                                        << ", " << colour << ")");

        const Pixels pixels = reference_line(x1, y1, x2, y2);
        // Checks the reference itself: one pixel for each step along the longer axis, plus the
        // start.
        ASSERT_EQ(pixels.size(),
                  static_cast<std::size_t>(std::max(std::abs(x2 - x1), std::abs(y2 - y1)) + 1));
        // Copied before the call, so that it holds the old background with the reference pixels
        // added.
        pc::VideoMemory expected = s.memory();
        for (const Pixel& p : pixels) lines::set_pixel(expected, BPL, p.first, p.second, colour);

        // Removes the entries of the previous round's PSET, which would otherwise precede the LINE
        // call.
        s.m.trace().clear();
        LINE(static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y1),
             static_cast<std::int16_t>(x2), static_cast<std::int16_t>(y2),
             static_cast<std::uint8_t>(colour));

        // Compares the whole of video memory, so a stray write far from the line fails too.
        const auto diff =
            std::mismatch(s.memory().cells.begin(), s.memory().cells.end(), expected.cells.begin());
        ASSERT_EQ(diff.first, s.memory().cells.end())
            << "first wrong byte at offset " << (diff.first - s.memory().cells.begin());
        lines::expect_writes_after_reads(s.trace());
        std::set<std::uint16_t> bytes;
        for (const Pixel& p : pixels)
            bytes.insert(static_cast<std::uint16_t>(p.second * BPL + p.first / 8));
        // A vector keeps duplicates, so a byte written twice makes it longer than the set of
        // expected offsets.
        std::vector<std::uint16_t> written;
        for (const Op& op : lines::line_ops(s.trace(), static_cast<std::uint8_t>(colour))) {
            ASSERT_NE(op.kind, Op::Other) << "unexpected access at trace entry " << op.value;
            if (op.kind == Op::Rmw) written.push_back(op.value);
        }
        // The order of the writes depends on the line's direction, while the set is in ascending
        // order.
        std::sort(written.begin(), written.end());
        EXPECT_EQ(written, std::vector<std::uint16_t>(bytes.begin(), bytes.end()))
            << "every byte of the line is written exactly once";
        lines::expect_resting_state(s.m.vga());

        // A pixel in between keeps the neighbours of its byte as they were.
        const int px = pick(W), py = pick(H), pcolour = pick(16);
        // After the checks above, expected equals video memory, so adding this one pixel gives the
        // full picture PSET must leave.
        lines::set_pixel(expected, BPL, px, py, pcolour);
        PSET(static_cast<std::int16_t>(px), static_cast<std::int16_t>(py),
             static_cast<std::int16_t>(pcolour));
        ASSERT_TRUE(s.memory().cells == expected.cells) << "PSET(" << px << ", " << py << ")";
        lines::expect_resting_state(s.m.vga());
    }
}

} // namespace
