// Frame pixels to cells: each half cell's colour taken from the pixels it
// covers, so that thin lines, single pixels and small slugs stay visible.
#include "host/terminal_display_cells.h"

#include <gtest/gtest.h>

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

Halves sample(const pc::Frame& f, const PictureLayout& layout) {
    const CellSampler sampler(f.width, f.height, layout);
    Halves h{layout.columns, 2 * layout.rows, {}};
    sampler.sample(f, h.colour);
    return h;
}

TEST(TerminalCells, BackgroundShowsOnlyWhereNothingElseIs) {
    struct Case {
        std::array<int, 16> counts;
        std::uint8_t expected;
    };
    const Case cases[] = {
        {{}, 0},
        {{36}, 0},
        {{35, 1}, 1},             // one pixel of a line among background
        {{20, 0, 0, 8, 0, 8}, 3}, // equal counts: the lower index
        {{2, 0, 5, 0, 9}, 4},     // the most frequent of the others
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 15},
    };
    for (const Case& c : cases) EXPECT_EQ(host::choose_colour(c.counts), c.expected);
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
