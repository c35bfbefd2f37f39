// ELLIPSE through the emulated VGA in mode 12h with a 120-byte line: the
// PSET and LINE calls it makes, in order (decoded from the I/O trace), and
// the pixels it leaves in the four planes.
#include "ellipse_calls.h"
#include "support/test_machine.h"
#include "vga/ellipse.h"
#include "vga/vga.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using ellipse_calls::point;
using ellipse_calls::span;
using Calls = std::vector<std::string>;
using Offsets = std::vector<std::pair<int, int>>; // (ox, oy) of each step, both passes

// What a sequence of steps draws around (x, y): four points each in the
// outline, two spans (row y + oy, then y - oy) when filled.
Calls drawn_by_steps(int x, int y, const Offsets& steps, bool filled, int colour) {
    Calls calls;
    for (const auto& [ox, oy] : steps) {
        if (filled) {
            const int left = std::min(x - ox, x + ox);
            const int right = std::max(x - ox, x + ox);
            calls.push_back(span(y + oy, left, right, colour));
            calls.push_back(span(y - oy, left, right, colour));
        } else {
            calls.push_back(point(x + ox, y + oy, colour));
            calls.push_back(point(x - ox, y + oy, colour));
            calls.push_back(point(x - ox, y - oy, colour));
            calls.push_back(point(x + ox, y - oy, colour));
        }
    }
    return calls;
}

class EllipseTest : public ::testing::Test {
protected:
    test::TestMachine tm;
    // The virtual screen: 960 x 540 unless a test widens or narrows the line.
    int bytes = 120;
    int width = 960;
    int height = 540;

    void SetUp() override {
        tm.set_mode(0x12);
        use_line(120);
    }

    // Rows as long as `b` bytes, and as many of them as the 64 KiB plane holds.
    void use_line(int b) {
        SETLINELENGTH(static_cast<std::int16_t>(b));
        ASSERT_EQ(BYTESPERLINE, b);
        bytes = b;
        width = 8 * b;
        height = 65536 / b;
    }

    Calls calls_of(std::int16_t x, std::int16_t y, std::uint16_t xr, std::uint16_t yr,
                   std::uint16_t colour, std::uint16_t fill) {
        tm.start_trace();
        ELLIPSE(x, y, xr, yr, colour, fill);
        tm.trace().enabled = false;
        return ellipse_calls::decode(tm.trace().entries, bytes);
    }

    std::vector<pc::TraceEntry> trace_on_clear_screen(std::uint16_t xr, std::uint16_t yr,
                                                      std::uint16_t fill) {
        clear();
        tm.start_trace();
        ELLIPSE(480, 270, xr, yr, 11, fill);
        tm.trace().enabled = false;
        return tm.trace().entries;
    }

    int pixel(int x, int y) { return tm.machine.vga().memory().pixel(0, bytes, x, y); }

    // Columns of every non-background pixel, row by row.
    std::map<int, std::vector<int>> rows() {
        std::map<int, std::vector<int>> found;
        const pc::VideoMemory& memory = tm.machine.vga().memory();
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; x += 8) {
                if (memory.cells[std::size_t(y * bytes + x / 8)] == 0)
                    continue; // eight background pixels
                for (int i = 0; i < 8; ++i) {
                    if (pixel(x + i, y) != 0) found[y].push_back(x + i);
                }
            }
        }
        return found;
    }

    // Each row as one run of columns, (first, last); a gap fails the test.
    std::map<int, std::pair<int, int>> row_spans() {
        std::map<int, std::pair<int, int>> spans;
        for (const auto& [y, xs] : rows()) {
            EXPECT_EQ(int(xs.size()), xs.back() - xs.front() + 1) << "gap in row " << y;
            spans[y] = {xs.front(), xs.back()};
        }
        return spans;
    }

    int pixel_count() {
        int n = 0;
        for (const auto& [y, xs] : rows()) n += int(xs.size());
        return n;
    }

    void clear() { tm.machine.vga().memory().clear(); }
};

// --- The steps of both passes, in order ------------------------------------

struct StepCase {
    std::uint16_t xr, yr;
    Offsets steps;
};

const std::vector<StepCase> STEP_CASES = {
    // The default slug: 7 steps in the first pass, 6 in the second.
    {7,
     6,
     {{0, 6},
      {1, 6},
      {2, 6},
      {3, 6},
      {4, 5},
      {5, 5},
      {6, 4},
      {7, 0},
      {7, 1},
      {7, 2},
      {7, 3},
      {6, 4},
      {5, 5}}},
    {1, 1, {{0, 1}, {1, 1}, {2, 0}, {1, 0}, {1, 1}, {0, 2}}},
    // v falls below 0 at the end of the first pass: the flat ends curl back
    // across the horizontal axis.
    {7,
     1,
     {{0, 1},
      {1, 1},
      {2, 1},
      {3, 1},
      {4, 1},
      {5, 1},
      {6, 0},
      {7, -1},
      {8, -2},
      {7, 0},
      {7, 1},
      {6, 2}}},
};

TEST_F(EllipseTest, OutlinePlotsFourMirroredPointsPerStepInOrder) {
    for (const StepCase& c : STEP_CASES) {
        SCOPED_TRACE(std::to_string(c.xr) + "x" + std::to_string(c.yr));
        EXPECT_EQ(calls_of(100, 100, c.xr, c.yr, 9, 0),
                  drawn_by_steps(100, 100, c.steps, false, 9));
    }
}

TEST_F(EllipseTest, FilledDrawsTwoSpansPerStepLowerRowFirst) {
    for (const StepCase& c : STEP_CASES) {
        SCOPED_TRACE(std::to_string(c.xr) + "x" + std::to_string(c.yr));
        EXPECT_EQ(calls_of(100, 100, c.xr, c.yr, 9, 1), drawn_by_steps(100, 100, c.steps, true, 9));
    }
}

TEST_F(EllipseTest, DefaultSlugSpansAsWorkedOut) {
    // Written out rather than derived, so the step list above is checked too.
    const Calls first_pass = {span(106, 100, 100, 3), span(94, 100, 100, 3), span(106, 99, 101, 3),
                              span(94, 99, 101, 3),   span(106, 98, 102, 3), span(94, 98, 102, 3),
                              span(106, 97, 103, 3),  span(94, 97, 103, 3),  span(105, 96, 104, 3),
                              span(95, 96, 104, 3),   span(105, 95, 105, 3), span(95, 95, 105, 3),
                              span(104, 94, 106, 3),  span(96, 94, 106, 3)};
    const Calls second_pass = {span(100, 93, 107, 3), span(100, 93, 107, 3), span(101, 93, 107, 3),
                               span(99, 93, 107, 3),  span(102, 93, 107, 3), span(98, 93, 107, 3),
                               span(103, 93, 107, 3), span(97, 93, 107, 3),  span(104, 94, 106, 3),
                               span(96, 94, 106, 3),  span(105, 95, 105, 3), span(95, 95, 105, 3)};
    Calls expected = first_pass;
    expected.insert(expected.end(), second_pass.begin(), second_pass.end());
    EXPECT_EQ(calls_of(100, 100, 7, 6, 3, 1), expected);
}

// --- Pixels in the planes ----------------------------------------------------

struct ShapeCase {
    std::uint16_t xr, yr;
    std::vector<int> half_widths; // rows y, y +- 1, y +- 2, ...
    int pixels;
};

TEST_F(EllipseTest, FilledShapesCoverTheirRowsExactly) {
    const std::vector<ShapeCase> cases = {
        {7, 6, {7, 7, 7, 7, 6, 5, 3}, 167},
        {1, 1, {2, 1, 0}, 13},          // a diamond
        {2, 2, {2, 3, 2, 1}, 35},       // rows y +- 1 wider than row y
        {20, 3, {21, 20, 19, 11}, 249}, // the first pass reaches one beyond the semi-axis
        {7, 1, {7, 7, 8}, 79},          // the curled-back ends make rows y +- 2 the widest
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.xr) + "x" + std::to_string(c.yr));
        clear();
        ELLIPSE(480, 270, c.xr, c.yr, 12, 1);
        std::map<int, std::pair<int, int>> expected;
        for (int dy = 0; dy < int(c.half_widths.size()); ++dy) {
            const int w = c.half_widths[dy];
            expected[270 + dy] = expected[270 - dy] = {480 - w, 480 + w};
        }
        EXPECT_EQ(row_spans(), expected);
        EXPECT_EQ(pixel_count(), c.pixels);
        EXPECT_EQ(pixel(480, 270), 12);
    }
}

TEST_F(EllipseTest, ExtentOfFilledEllipses) {
    // 84-byte rows: 672 x 780 pixels, room for the largest ellipse.
    use_line(84);
    constexpr int X = 336;
    constexpr int Y = 390;
    struct Extent {
        std::uint16_t xr, yr;
        int reach_x, reach_y;
    };
    const std::vector<Extent> cases = {
        {7, 7, 7, 7},
        {7, 6, 7, 6},
        {20, 3, 21, 3},
        {20, 1, 21, 5},
        {334, 334, 334, 334},
        // The largest semi-axis against the smallest: the decision value comes
        // within 1.3 % of the 32-bit limit, and the ends curl back 97 rows.
        {334, 1, 335, 97},
        {1, 334, 97, 335}};
    for (const Extent& c : cases) {
        SCOPED_TRACE(std::to_string(c.xr) + "x" + std::to_string(c.yr));
        clear();
        ELLIPSE(X, Y, c.xr, c.yr, 7, 1);
        const std::map<int, std::vector<int>> found = rows();
        ASSERT_FALSE(found.empty());
        int left = X, right = X;
        for (const auto& [y, xs] : found) {
            left = std::min(left, xs.front());
            right = std::max(right, xs.back());
        }
        EXPECT_EQ(found.begin()->first, Y - c.reach_y);
        EXPECT_EQ(found.rbegin()->first, Y + c.reach_y);
        EXPECT_EQ(left, X - c.reach_x);
        EXPECT_EQ(right, X + c.reach_x);
    }
}

TEST_F(EllipseTest, FilledRowsSpanExactlyBetweenTheOutermostOutlinePoints) {
    const std::vector<std::uint16_t> sizes = {1, 2, 3, 4, 5, 7, 12, 20, 41};
    for (const std::uint16_t xr : sizes) {
        for (const std::uint16_t yr : sizes) {
            SCOPED_TRACE(std::to_string(xr) + "x" + std::to_string(yr));
            clear();
            ELLIPSE(480, 270, xr, yr, 5, 0);
            std::map<int, std::pair<int, int>> outline;
            for (const auto& [y, xs] : rows()) outline[y] = {xs.front(), xs.back()};
            clear();
            ELLIPSE(480, 270, xr, yr, 5, 1);
            EXPECT_EQ(row_spans(), outline);
        }
    }
}

// --- The arithmetic of a pass ------------------------------------------------

TEST(EllipseArithmetic, QuotientIsRoundedHalfUp) {
    struct Case {
        std::uint16_t r, s;
        std::uint32_t q;
    };
    const std::vector<Case> cases = {
        {7, 6, 28}, // 2401 = 28 * 85 + 21, rest below half
        {6, 7, 15}, // 1296 = 15 * 85 + 21
        {1, 1, 1},  // 1 = 0 * 2 + 1: exactly half rounds up
        {3, 3, 5},  // 81 = 4 * 18 + 9: exactly half
        {5, 2, 22}, // 625 = 21 * 29 + 16: above half
        {2, 2, 2},
        {20, 3, 391},
        {1, 2, 0},
        {1, 334, 0}, // R = 1 against a longer S
        {334, 334, 55778},
        // R^4 = 12,444,741,136 needs more than 32 bits: (D - 1)^2 = D (D - 2) + 1.
        {334, 1, 111555},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ELLIPSEQUOTIENT(c.r, c.s), c.q) << c.r << " against " << c.s;
    }
}

TEST(EllipseArithmetic, RootSearchEndsNearTheRootWithItsExceptions) {
    const std::vector<std::pair<std::uint32_t, std::uint16_t>> cases = {
        {0, 1},  {1, 1},        {2, 2},  {3, 2},  {6, 2},  {7, 3},
        {12, 4}, {15, 4},       {20, 4}, {28, 5}, {30, 6}, {1023u * 1024u, 1023},
        {4, 2},  {111555, 334},
    };
    for (const auto& [q, s] : cases) EXPECT_EQ(ROOTSEARCH(q), s) << "Q = " << q;
}

TEST(EllipseArithmetic, RootSearchBeyondItsReachStopsAtTheLastCandidate) {
    EXPECT_EQ(ROOTSEARCH(1023u * 1024u + 1), 1023);
    EXPECT_EQ(ROOTSEARCH(1024u * 1024u), 1023);
    EXPECT_EQ(ROOTSEARCH(0xFFFFFFFFu), 1023);
}

// --- Arguments ---------------------------------------------------------------

TEST_F(EllipseTest, OnlyTheLowBytesOfColourAndFormCount) {
    const Calls outline = calls_of(100, 100, 7, 6, 5, 0);
    const Calls filled = calls_of(100, 100, 7, 6, 5, 1);
    ASSERT_EQ(outline.size(), 52u);
    ASSERT_EQ(filled.size(), 26u);
    EXPECT_EQ(calls_of(100, 100, 7, 6, 261, 256), outline); // 0105h, 0100h
    EXPECT_EQ(calls_of(100, 100, 7, 6, 0x0F05, 0xFF00), outline);
    EXPECT_EQ(calls_of(100, 100, 7, 6, 261, 2), filled); // any non-zero low byte fills
    EXPECT_EQ(calls_of(100, 100, 7, 6, 5, 0x0180), filled);
}

TEST_F(EllipseTest, SameCallDrawsTheSameWhateverCameBefore) {
    ELLIPSE(300, 200, 20, 3, 4, 1);
    const Calls first = calls_of(100, 100, 9, 5, 6, 1);
    // Leave the working values of a different call behind, outline this time.
    ELLIPSE(600, 300, 1, 12, 2, 0);
    ELLIPSE(400, 100, 334, 1, 3, 1);
    const Calls second = calls_of(100, 100, 9, 5, 6, 1);
    EXPECT_EQ(first, second);
    EXPECT_FALSE(first.empty());
}

// Semi-axes outside 1 to 334: negative ones draw nothing, 0 the line the
// ellipse flattens to, larger ones the ellipse at 334.
TEST_F(EllipseTest, ZeroSemiAxisDrawsTheFlattenedLine) {
    const Calls column_5 = {ellipse_calls::pixels({{100, 95},
                                                   {100, 96},
                                                   {100, 97},
                                                   {100, 98},
                                                   {100, 99},
                                                   {100, 100},
                                                   {100, 101},
                                                   {100, 102},
                                                   {100, 103},
                                                   {100, 104},
                                                   {100, 105}},
                                                  9)};
    const Calls column_1 = {ellipse_calls::pixels({{100, 99}, {100, 100}, {100, 101}}, 9)};
    for (const std::uint16_t fill : {0, 1}) {
        SCOPED_TRACE(fill);
        EXPECT_EQ(calls_of(100, 100, 0, 0, 9, fill), Calls{span(100, 100, 100, 9)});
        EXPECT_EQ(calls_of(100, 100, 5, 0, 9, fill), Calls{span(100, 95, 105, 9)});
        EXPECT_EQ(calls_of(100, 100, 1, 0, 9, fill), Calls{span(100, 99, 101, 9)});
        EXPECT_EQ(calls_of(100, 100, 0, 5, 9, fill), column_5);
        EXPECT_EQ(calls_of(100, 100, 0, 1, 9, fill), column_1);
        EXPECT_EQ(calls_of(480, 270, 335, 0, 9, fill), Calls{span(270, 146, 814, 9)});
        EXPECT_EQ(calls_of(480, 270, 0xFFFF - 0x8000, 0, 9, fill), Calls{span(270, 146, 814, 9)});
    }
}

TEST_F(EllipseTest, ErasingWithASemiAxisOneShorterStaysInsideTheSection) {
    // The eraser of a slug with a semi-axis of 1 uses 0, and of one with 0
    // uses -1: what it paints must lie within the section it erases.
    for (std::uint16_t a = 0; a <= 20; ++a) {
        for (const auto& [section, eraser] :
             {std::pair{std::pair{a, std::uint16_t{1}}, std::pair{a, std::uint16_t{0}}},
              std::pair{std::pair{std::uint16_t{1}, a}, std::pair{std::uint16_t{0}, a}},
              std::pair{std::pair{a, std::uint16_t{0}}, std::pair{a, std::uint16_t{0xFFFF}}},
              std::pair{std::pair{std::uint16_t{0}, a}, std::pair{std::uint16_t{0xFFFF}, a}}}) {
            SCOPED_TRACE(std::to_string(section.first) + "x" + std::to_string(section.second));
            clear();
            ELLIPSE(480, 270, section.first, section.second, 6, 1);
            const int drawn = pixel_count();
            ELLIPSE(480, 270, eraser.first, eraser.second, 15, 1);
            EXPECT_EQ(pixel_count(), drawn) << "the eraser painted outside the section";
        }
    }
}

TEST_F(EllipseTest, NegativeSemiAxisDrawsNothing) {
    const std::vector<std::pair<std::uint16_t, std::uint16_t>> cases = {
        {0xFFFF, 0}, {0, 0xFFFF},    {0xFFFF, 1},    {7, 0xFFFF}, {32768, 5},
        {5, 32768},  {32768, 32768}, {65535, 65535}, {32768, 0},  {1000, 40000}};
    for (const auto& [xr, yr] : cases) {
        for (const std::uint16_t fill : {0, 1}) {
            tm.start_trace();
            ELLIPSE(100, 100, xr, yr, 9, fill);
            EXPECT_TRUE(tm.trace().entries.empty()) << xr << "x" << yr << " fill " << fill;
        }
    }
    EXPECT_EQ(pixel_count(), 0);
}

TEST_F(EllipseTest, LargeSemiAxesAreDrawnAt334) {
    const std::vector<
        std::pair<std::pair<std::uint16_t, std::uint16_t>, std::pair<std::uint16_t, std::uint16_t>>>
        cases = {{{335, 1}, {334, 1}},   {{1, 335}, {1, 334}},     {{1000, 7}, {334, 7}},
                 {{7, 1000}, {7, 334}},  {{335, 335}, {334, 334}}, {{32767, 32767}, {334, 334}},
                 {{32767, 1}, {334, 1}}, {{2000, 0}, {334, 0}}};
    for (const auto& [asked, drawn] : cases) {
        SCOPED_TRACE(std::to_string(asked.first) + "x" + std::to_string(asked.second));
        for (const std::uint16_t fill : {0, 1}) {
            // On a cleared screen each time, so that even the bytes read back
            // must agree, access for access.
            const std::vector<pc::TraceEntry> expected =
                trace_on_clear_screen(drawn.first, drawn.second, fill);
            const std::vector<pc::TraceEntry> actual =
                trace_on_clear_screen(asked.first, asked.second, fill);
            ASSERT_FALSE(expected.empty());
            EXPECT_TRUE(actual == expected) << "fill " << fill << ": " << actual.size()
                                            << " accesses against " << expected.size();
        }
    }
}

TEST_F(EllipseTest, LargestCallsReturnPromptly) {
    // Generous bounds: each of these takes well under a millisecond in an
    // optimised build; the point is that none of them runs away.
    using Clock = std::chrono::steady_clock;
    const std::vector<std::pair<std::uint16_t, std::uint16_t>> cases = {
        {334, 334}, {334, 1}, {1, 334}, {65535, 65535}, {32767, 32767}, {335, 1}, {0, 65534}};
    for (const auto& [xr, yr] : cases) {
        for (const std::uint16_t fill : {0, 1}) {
            const auto start = Clock::now();
            ELLIPSE(480, 270, xr, yr, 1, fill);
            const auto elapsed = Clock::now() - start;
            EXPECT_LT(elapsed, std::chrono::milliseconds(500)) << xr << "x" << yr;
        }
    }
}

} // namespace
