// The terminal update: a model terminal fed what the encoder sends shows
// exactly the cells asked for, with only the changed cells sent and no
// colour code that repeats the colour already set.
#include "host/terminal/cell_encoder.h"
#include "host/terminal/screen_model.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

using host::Cell;
using host::CellGrid;
using host::ColourDepth;
using host::PictureLayout;
using test_terminal::Colour;

Colour::Form form_of(ColourDepth depth) {
    switch (depth) {
    case ColourDepth::TrueColour:
        return Colour::Form::Rgb;
    case ColourDepth::Palette256:
        return Colour::Form::Palette256;
    case ColourDepth::Ansi16:
        return Colour::Form::Ansi16;
    }
    return Colour::Form::Default;
}

CellGrid grid_of(int columns, int rows, host::TerminalColour fill = 0) {
    CellGrid g;
    g.columns = columns;
    g.rows = rows;
    g.cells.assign(static_cast<std::size_t>(columns * rows), Cell{fill, fill});
    return g;
}

Cell& cell(CellGrid& g, int c, int r) {
    return g.cells[static_cast<std::size_t>(r * g.columns + c)];
}

// The picture as the model terminal shows it, compared cell by cell.
void expect_shows(const test_terminal::Screen& screen, const CellGrid& grid,
                  const PictureLayout& layout, ColourDepth depth) {
    for (int r = 0; r < grid.rows; ++r) {
        for (int c = 0; c < grid.columns; ++c) {
            const auto& shown = screen.at(layout.left + c, layout.top + r);
            const Colour top{form_of(depth), grid.at(c, r).top};
            const Colour bottom{form_of(depth), grid.at(c, r).bottom};
            ASSERT_TRUE(shown.top() == top && shown.bottom() == bottom) << "cell " << c << ',' << r;
            // A cell of one colour is a blank in it: a full block would let
            // the background the pen last had show through its edges.
            if (top == bottom) {
                ASSERT_EQ(shown.glyph, U' ') << "cell " << c << ',' << r;
            }
        }
    }
}

// Colours drawn from a few, as a picture has: runs of the same colour, and
// cells with two.
host::TerminalColour some_colour(std::mt19937& random, ColourDepth depth) {
    static const host::TerminalColour rgb[] = {0x000000, 0x0000AA, 0xAA0000, 0xFFFFFF, 0x55FF55};
    static const host::TerminalColour palette[] = {16, 19, 124, 231, 83};
    static const host::TerminalColour ansi[] = {0, 4, 1, 15, 10};
    const auto i = random() % 5;
    return depth == ColourDepth::TrueColour   ? rgb[i]
           : depth == ColourDepth::Palette256 ? palette[i]
                                              : ansi[i];
}

constexpr ColourDepth ALL_DEPTHS[] = {ColourDepth::TrueColour, ColourDepth::Palette256,
                                      ColourDepth::Ansi16};

TEST(CellEncoder, FirstUpdateClearsAndDrawsEveryCell) {
    for (const ColourDepth depth : ALL_DEPTHS) {
        SCOPED_TRACE(static_cast<int>(depth));
        std::mt19937 random(1);
        const PictureLayout layout{3, 2, 20, 8};
        CellGrid g = grid_of(20, 8);
        for (Cell& c : g.cells) c = {some_colour(random, depth), some_colour(random, depth)};

        host::CellEncoder encoder(depth);
        std::string out;
        encoder.encode(g, layout, 30, out);
        ASSERT_EQ(out.rfind(host::BEGIN_SYNCHRONIZED_UPDATE, 0), 0u);
        ASSERT_TRUE(out.ends_with(host::END_SYNCHRONIZED_UPDATE));

        test_terminal::Screen screen(30, 12);
        screen.feed(out);
        EXPECT_TRUE(screen.unknown.empty()) << screen.unknown.front();
        EXPECT_EQ(screen.clears, 1);
        EXPECT_EQ(screen.cells_written(), 160);
        EXPECT_EQ(screen.redundant_colour_codes, 0);
        for (const Colour::Form f : screen.forms_used) EXPECT_EQ(f, form_of(depth));
        expect_shows(screen, g, layout, depth);
        // Nothing outside the picture is written.
        for (int r = 0; r < 12; ++r)
            for (int c = 0; c < 30; ++c)
                if (r < 2 || r >= 10 || c < 3 || c >= 23) {
                    EXPECT_FALSE(screen.at(c, r).written);
                }
    }
}

TEST(CellEncoder, LaterUpdatesSendOnlyTheChangedCells) {
    for (const ColourDepth depth : ALL_DEPTHS) {
        SCOPED_TRACE(static_cast<int>(depth));
        std::mt19937 random(7);
        // The picture reaches the last column, where the cursor stops.
        const PictureLayout layout{10, 1, 30, 10};
        const int terminal_columns = 40;
        CellGrid g = grid_of(30, 10, some_colour(random, depth));
        host::CellEncoder encoder(depth);
        test_terminal::Screen screen(terminal_columns, 12);
        std::string out;
        encoder.encode(g, layout, terminal_columns, out);
        screen.feed(out);

        for (int update = 0; update < 300; ++update) {
            const CellGrid before = g;
            const int changes = static_cast<int>(random() % 12);
            for (int k = 0; k < changes; ++k) {
                Cell& c = cell(g, static_cast<int>(random() % 30), static_cast<int>(random() % 10));
                c.top = some_colour(random, depth);
                c.bottom = random() % 2 ? c.top : some_colour(random, depth);
            }
            int changed = 0;
            for (std::size_t i = 0; i < g.cells.size(); ++i)
                changed += g.cells[i] != before.cells[i];

            out.clear();
            encoder.encode(g, layout, terminal_columns, out);
            if (changed == 0) {
                ASSERT_TRUE(out.empty()) << "update " << update;
                continue;
            }
            screen.feed(out);
            ASSERT_TRUE(screen.unknown.empty()) << screen.unknown.front();
            ASSERT_EQ(screen.clears, 1);
            ASSERT_EQ(screen.redundant_colour_codes, 0) << "update " << update;
            expect_shows(screen, g, layout, depth);
            // Unchanged cells are sent again only to bridge a short gap,
            // when that is shorter than moving the cursor.
            ASSERT_GE(screen.cells_written(), changed);
            ASSERT_LE(screen.cells_written(), changed + 4 * (changed - 1));
        }
    }
}

TEST(CellEncoder, SmallChangesCostFewBytes) {
    const PictureLayout layout{0, 0, 100, 38};
    CellGrid g = grid_of(100, 38, 0x000000);
    host::CellEncoder encoder(ColourDepth::TrueColour);
    std::string out;
    encoder.encode(g, layout, 100, out);
    const std::size_t first = out.size();

    // One cell, new colour in its lower half: move, one colour code, the glyph.
    cell(g, 50, 20).bottom = 0x0000AA;
    out.clear();
    encoder.encode(g, layout, 100, out);
    EXPECT_LE(out.size(), std::strlen(host::BEGIN_SYNCHRONIZED_UPDATE) +
                              std::strlen(host::END_SYNCHRONIZED_UPDATE) + 8 + 16 + 3);
    // A uniform picture is sent as spaces in one background colour.
    EXPECT_LT(first, 100u * 38u + 38u * 8u + 64u);
}

TEST(CellEncoder, NewLayoutOrInvalidationRedrawsEverything) {
    CellGrid g = grid_of(10, 4, 0xAA0000);
    host::CellEncoder encoder(ColourDepth::TrueColour);
    test_terminal::Screen screen(20, 10);
    std::string out;
    encoder.encode(g, {0, 0, 10, 4}, 20, out);
    screen.feed(out);

    out.clear();
    encoder.encode(g, {0, 0, 10, 4}, 20, out);
    EXPECT_TRUE(out.empty());

    out.clear();
    encoder.encode(g, {5, 3, 10, 4}, 20, out); // moved
    screen.feed(out);
    EXPECT_EQ(screen.clears, 2);
    EXPECT_EQ(screen.cells_written(), 40);
    expect_shows(screen, g, {5, 3, 10, 4}, ColourDepth::TrueColour);

    encoder.invalidate();
    out.clear();
    encoder.encode(g, {5, 3, 10, 4}, 20, out);
    screen.feed(out);
    EXPECT_EQ(screen.clears, 3);
    EXPECT_EQ(screen.cells_written(), 40);
}

TEST(CellEncoder, GlyphIsChosenToAvoidColourChanges) {
    // The pen holds white on blue; each cell is drawn with no change when a
    // glyph allows it.
    struct Case {
        Cell cell;
        const char* expected;
    };
    const Case cases[] = {
        {{0xFFFFFF, 0x0000AA}, "\xE2\x96\x80"}, // upper half: fg over bg
        {{0x0000AA, 0xFFFFFF}, "\xE2\x96\x84"}, // lower half: the same colours swapped
        {{0x0000AA, 0x0000AA}, " "},            // background all over
        // The foreground all over: still a space, in a new background, never
        // a full block that would leave a seam of the old one.
        {{0xFFFFFF, 0xFFFFFF}, "\x1b[48;2;255;255;255m "},
    };
    for (const Case& c : cases) {
        host::Pen pen{0xFFFFFF, 0x0000AA};
        std::string out;
        host::append_cell(out, c.cell, pen, ColourDepth::TrueColour);
        EXPECT_EQ(out, c.expected);
    }
    // A new colour for one half changes only that colour.
    host::Pen pen{0xFFFFFF, 0x0000AA};
    std::string out;
    host::append_cell(out, {0xAA0000, 0x0000AA}, pen, ColourDepth::TrueColour);
    EXPECT_EQ(out, "\x1b[38;2;170;0;0m\xE2\x96\x80");
}

} // namespace
