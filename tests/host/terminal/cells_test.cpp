// Frame pixels to cells: each half cell's colour taken from the pixels it
// covers, so that thin lines, single pixels and small slugs stay visible.
#include "host/terminal/cells.h"
#include "programs/demo_machine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

using host::CellSampler;
using host::PictureLayout;

pc::Frame blank_frame(int width, int height) {
    pc::Frame f;
    f.width = width;
    f.height = height;
    f.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    for (int i = 0; i < 16; ++i)
        f.palette[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i * 16),
                                                  static_cast<std::uint8_t>(i), 0};
    return f;
}

void set_pixel(pc::Frame& f, int x, int y, std::uint8_t colour) {
    f.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(f.width) +
             static_cast<std::size_t>(x)] = colour;
}

struct Halves {
    int columns = 0;
    int rows = 0; // half-cell rows: twice the layout's
    std::vector<std::uint8_t> colour;
    std::uint8_t at(int c, int r) const {
        return colour[static_cast<std::size_t>(r) * static_cast<std::size_t>(columns) +
                      static_cast<std::size_t>(c)];
    }
    // Where the half cells of `colour` are.
    std::set<std::pair<int, int>> where(std::uint8_t wanted) const {
        std::set<std::pair<int, int>> out;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                if (at(c, r) == wanted) out.insert({c, r});
        return out;
    }
};

void line_across(pc::Frame& f, int y, std::uint8_t colour) {
    for (int x = 0; x < f.width; ++x) set_pixel(f, x, y, colour);
}

Halves sample(const pc::Frame& f, const PictureLayout& layout) {
    const CellSampler sampler(f.width, f.height, layout);
    Halves h{layout.columns, 2 * layout.rows, {}};
    sampler.sample(f, h.colour);
    return h;
}

TEST(TerminalCells, LinesAndBodiesShowButSpecksGiveWayToTheBackground) {
    // 24 × 24 pixels on 4 × 2 cells: half cells of 6 × 6. The case draws
    // around the half cell at column 1, half row 1 (pixels 6 to 11 each way).
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> pixels; // in colour 9 unless drawn below
        void (*draw)(pc::Frame&);
        std::uint8_t expected;
    };
    const Case cases[] = {
        {"nothing", {}, nullptr, 0},
        {"a single pixel", {{8, 8}}, nullptr, 0},
        {"a short one-pixel arc, as a trail leaves",
         {{7, 9}, {8, 8}, {9, 8}, {10, 8}, {11, 9}},
         nullptr,
         0},
        {"isolated pixels, many of them",
         {{6, 6}, {8, 6}, {10, 6}, {6, 9}, {8, 9}, {10, 9}, {7, 11}, {11, 11}},
         nullptr,
         0},
        {"a 2 x 2 square (a tiny slug)", {{8, 8}, {9, 8}, {8, 9}, {9, 9}}, nullptr, 9},
        {"a 2 x 2 square across the corner", {{5, 5}, {6, 5}, {5, 6}, {6, 6}}, nullptr, 9},
        {"all of it",
         {},
         [](pc::Frame& f) {
             for (int y = 6; y < 12; ++y)
                 for (int x = 6; x < 12; ++x) set_pixel(f, x, y, 7);
         },
         7},
        {"a line across the picture", {}, [](pc::Frame& f) { line_across(f, 8, 2); }, 2},
        {"a long diagonal that only clips the corner",
         {},
         [](pc::Frame& f) {
             for (int x = 0; x < 20; ++x) set_pixel(f, x, x + 4, 2);
         },
         0},
        {"a line beside more pixels of specks",
         {{7, 8}, {9, 8}, {11, 8}, {7, 10}, {9, 10}, {11, 10}, {6, 11}},
         [](pc::Frame& f) { line_across(f, 6, 2); },
         2},
        {"two lines: the one with more pixels",
         {},
         [](pc::Frame& f) {
             line_across(f, 7, 3);
             for (int y = 0; y < 24; ++y) set_pixel(f, 9, y, 5);
         },
         5},
        {"two lines, equal counts: the lower index",
         {},
         [](pc::Frame& f) {
             line_across(f, 9, 5);
             line_across(f, 7, 3);
         },
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pc::Frame f = blank_frame(24, 24);
        for (const auto& [x, y] : c.pixels) set_pixel(f, x, y, 9);
        if (c.draw != nullptr) c.draw(f);
        const Halves h = sample(f, {0, 0, 4, 2});
        EXPECT_EQ(h.at(1, 1), c.expected);
    }
}

TEST(TerminalCells, OnePixelLinesFillOneRowOrColumnOfHalfCells) {
    // 640 × 480 on 100 × 38 cells: each half cell covers about 6 × 6 pixels.
    const PictureLayout layout{0, 1, 100, 38};
    for (const int y : {0, 1, 5, 6, 7, 240, 473, 479}) {
        SCOPED_TRACE("row " + std::to_string(y));
        pc::Frame f = blank_frame(640, 480);
        for (int x = 0; x < 640; ++x) set_pixel(f, x, y, 1);
        const Halves h = sample(f, layout);
        const auto blue = h.where(1);
        ASSERT_EQ(blue.size(), 100u); // one whole row of half cells, nothing else
        const int row = blue.begin()->second;
        for (const auto& [c, r] : blue) EXPECT_EQ(r, row);
        EXPECT_NEAR(row, (y + 0.5) * h.rows / 480.0, 1.0);
    }
    for (const int x : {0, 3, 319, 320, 633, 639}) {
        SCOPED_TRACE("column " + std::to_string(x));
        pc::Frame f = blank_frame(640, 480);
        for (int y = 0; y < 480; ++y) set_pixel(f, x, y, 15);
        const Halves h = sample(f, layout);
        const auto white = h.where(15);
        ASSERT_EQ(white.size(), 76u);
        const int column = white.begin()->first;
        for (const auto& [c, r] : white) EXPECT_EQ(c, column);
        EXPECT_NEAR(column, (x + 0.5) * 100 / 640.0, 1.0);
    }
}

TEST(TerminalCells, DiagonalLineStaysUnbroken) {
    // The demo's diagonals: every half-cell row and column the line crosses
    // shows it, so it reads as a line, not as dots.
    const PictureLayout layout{0, 0, 64, 24};
    pc::Frame f = blank_frame(320, 200);
    for (int x = 0; x < 320; ++x) set_pixel(f, x, x * 199 / 319, 15);
    const Halves h = sample(f, layout);
    std::set<int> rows, columns;
    for (const auto& [c, r] : h.where(15)) {
        rows.insert(r);
        columns.insert(c);
    }
    EXPECT_EQ(rows.size(), 48u);
    EXPECT_EQ(columns.size(), 64u);
    // And it stays one half cell thin: a staircase, one step per column
    // with a few doubled where it changes row.
    EXPECT_LE(h.where(15).size(), 64u + 48u / 2) << "the line has thickened";
}

TEST(TerminalCells, SmallSlugKeepsItsColourAndPlace) {
    // A 7 × 6 slug in mode 0Dh shrunk onto an 80 × 24 terminal (4 × 4 pixels
    // a half cell) covers at least one half cell wherever it stands.
    const PictureLayout layout{8, 0, 64, 24};
    for (int x0 = 0; x0 + 7 <= 320; x0 += 37) {
        for (int y0 = 0; y0 + 6 <= 200; y0 += 29) {
            pc::Frame f = blank_frame(320, 200);
            for (int y = y0; y < y0 + 6; ++y)
                for (int x = x0; x < x0 + 7; ++x) set_pixel(f, x, y, 4);
            const Halves h = sample(f, layout);
            const auto red = h.where(4);
            ASSERT_FALSE(red.empty()) << x0 << ',' << y0;
            for (const auto& [c, r] : red) {
                EXPECT_NEAR((c + 0.5) * 320 / 64.0, x0 + 3.5, 320 / 64.0 + 3.5);
                EXPECT_NEAR((r + 0.5) * 200 / 48.0, y0 + 3, 200 / 48.0 + 3);
            }
        }
    }
}

TEST(TerminalCells, ColouredHalfCellsOfATracesRunKeepToThePicture) {
    // With traces on, the trails leave one-pixel arcs all over the picture.
    // Drawn as whole half cells they would flood it; the share of coloured
    // half cells must stay near the share of coloured pixels. It may exceed
    // it by what the one-pixel lines that must stay take: up to four lines
    // across the picture (two edges of the border, the two diagonals), each
    // a row or column of half cells, and a little for slug edges rounded up.
    struct Run {
        const char* mode;
        std::uint64_t frames;
    };
    const Run runs[] = {{"1", 600}, {"2", 600}, {"3", 600}};
    const host::TerminalSize terminals[] = {{80, 24}, {100, 40}, {200, 60}};
    for (const Run& run : runs) {
        std::vector<pc::Frame> frames;
        test::DemoMachine m(4);
        m.display.on_present = [&](const pc::Frame& f, const pc::VideoMemory&) {
            if (f.number % 100 == 0) frames.push_back(f);
        };
        m.answer("", "", "", "", "", 'y', run.mode);
        m.run(run.frames);
        ASSERT_GE(frames.size(), 5u);
        for (const host::TerminalSize& terminal : terminals) {
            const PictureLayout layout = host::fit_picture(terminal);
            for (const pc::Frame& f : frames) {
                SCOPED_TRACE("mode " + std::string(run.mode) + ", " +
                             std::to_string(terminal.columns) + " x " +
                             std::to_string(terminal.rows) + ", frame " + std::to_string(f.number));
                const double pixels =
                    static_cast<double>(std::count_if(f.pixels.begin(), f.pixels.end(),
                                                      [](std::uint8_t p) { return p != 0; })) /
                    static_cast<double>(f.pixels.size());
                const Halves h = sample(f, layout);
                const double halves =
                    static_cast<double>(std::count_if(h.colour.begin(), h.colour.end(),
                                                      [](std::uint8_t c) { return c != 0; })) /
                    static_cast<double>(h.colour.size());
                const double lines = 4.0 / std::min(h.columns, h.rows);
                EXPECT_LE(halves, pixels + lines + 0.02);
                // Nor is the picture lost: most of what is drawn is lines
                // and slugs, which all show.
                EXPECT_GE(halves, pixels / 2);
            }
        }
    }
}

TEST(TerminalCells, EveryPixelShowsWhenThePictureIsEnlarged) {
    // More half cells than pixels: each half cell shows the pixel under its
    // centre, and each pixel appears somewhere.
    const PictureLayout layout{0, 0, 500, 250};
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {319, 199}, {160, 17}}) {
        pc::Frame f = blank_frame(320, 200);
        set_pixel(f, x, y, 9);
        const Halves h = sample(f, layout);
        const auto light_blue = h.where(9);
        ASSERT_FALSE(light_blue.empty());
        for (const auto& [c, r] : light_blue) {
            EXPECT_EQ((2 * c + 1) * 320 / (2 * 500), x);
            EXPECT_EQ((2 * r + 1) * 200 / (2 * 500), y);
        }
    }
}

TEST(TerminalCells, CellsTakeTheirHalvesColoursFromThePalette) {
    pc::Frame f = blank_frame(8, 8);
    // Top half of every cell index 2, bottom half index 12 (4 × 2 cells).
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) set_pixel(f, x, y, (y / 2) % 2 == 0 ? 2 : 12);
    const CellSampler sampler(8, 8, {0, 0, 4, 2});
    host::CellGrid grid;
    sampler.render(f, host::ColourDepth::TrueColour, grid);
    ASSERT_EQ(grid.columns, 4);
    ASSERT_EQ(grid.rows, 2);
    for (const host::Cell& cell : grid.cells) {
        EXPECT_EQ(cell.top, 0x200200u);
        EXPECT_EQ(cell.bottom, 0xC00C00u);
    }
}

TEST(TerminalCells, FrameOfAnotherSizeDrawsBlank) {
    const CellSampler sampler(640, 480, {0, 0, 10, 5});
    pc::Frame small = blank_frame(320, 200);
    for (auto& p : small.pixels) p = 7;
    std::vector<std::uint8_t> halves;
    sampler.sample(small, halves);
    ASSERT_EQ(halves.size(), 100u);
    for (const auto h : halves) EXPECT_EQ(h, 0);
}

} // namespace
