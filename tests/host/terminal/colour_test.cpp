// The terminal's colours: what a terminal is judged to offer, the nearest
// colour at 256 and 16 colours, and the codes that select them.
#include "host/terminal/colour.h"

#include "support/vga_colours.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using host::ColourDepth;

using test::VGA_COLOURS;

// Squared distance keeps the order of distances, which is all the minimum searches below compare,
// so no root is taken. The byte channels promote to int before subtracting, so a negative
// difference squares correctly. The largest result is 3 × 255 × 255 = 195075, well inside an int.
int distance2(pc::Rgb a, pc::Rgb b) {
    return (a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b);
}

TEST(TerminalColour, DepthIsJudgedFromColortermAndTerm) {
    struct Case {
        const char* term;
        const char* colorterm;
        ColourDepth expected;
    };
    // COLORTERM decides only when it holds one of the two known words. Null, empty or another word
    // such as "yes" leaves the decision to TERM, and with both unset the answer is 256 colours.
    const Case cases[] = {
        {"xterm-256color", "truecolor", ColourDepth::TrueColour},
        {"xterm-256color", "24bit", ColourDepth::TrueColour},
        {"linux", "truecolor", ColourDepth::TrueColour}, // COLORTERM is the terminal's own word
        {"xterm-256color", nullptr, ColourDepth::Palette256},
        {"tmux-256color", "", ColourDepth::Palette256},
        {"xterm-kitty", nullptr, ColourDepth::TrueColour},
        {"alacritty", nullptr, ColourDepth::TrueColour},
        {"xterm-direct", nullptr, ColourDepth::TrueColour},
        {"linux", nullptr, ColourDepth::Ansi16},
        {"linux-16color", nullptr, ColourDepth::Ansi16},
        {"cons25", nullptr, ColourDepth::Ansi16},
        {"vt220", nullptr, ColourDepth::Ansi16},
        {"ansi", nullptr, ColourDepth::Ansi16},
        {"xterm", nullptr, ColourDepth::Palette256},
        {"screen", "yes", ColourDepth::Palette256},
        {nullptr, nullptr, ColourDepth::Palette256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.term ? c.term : "(unset)") + " / " +
                     (c.colorterm ? c.colorterm : "(unset)"));
        EXPECT_EQ(host::detect_colour_depth(c.term, c.colorterm), c.expected);
    }
}

TEST(TerminalColour, VgaColoursAreTheirOwnAnsiColours) {
    // VGA orders blue before red, ANSI red before blue.
    const std::uint8_t ansi_of_vga[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    // The table swaps bit 0 and bit 2 of the index and keeps the bright bit: VGA 1 becomes ANSI 4,
    // and VGA 11 (1011) becomes 14 (1110).
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(host::nearest_ansi16(VGA_COLOURS[i]), ansi_of_vga[i]);
        EXPECT_EQ(host::ansi16_rgb(ansi_of_vga[i]), VGA_COLOURS[i]);
    }
}

TEST(TerminalColour, QuantisationFindsTheNearestEntry) {
    // Every 15th level on each channel: the chosen entry is at least as near
    // as any other of its set (the cube and grey ramp, or the ANSI sixteen).
    for (int r = 0; r < 256; r += 15) {
        for (int g = 0; g < 256; g += 15) {
            for (int b = 0; b < 256; b += 15) {
                const pc::Rgb c{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                static_cast<std::uint8_t>(b)};
                const std::uint8_t p = host::nearest_palette256(c);
                // Entries 0 to 15 are commonly redefined by the user's terminal theme, so their
                // real colour is unknown and they must not be chosen.
                ASSERT_GE(p, 16);
                int best = std::numeric_limits<int>::max();
                for (int i = 16; i < 256; ++i)
                    best = std::min(
                        best, distance2(c, host::palette256_rgb(static_cast<std::uint8_t>(i))));
                // Distances are compared, not indices, so either of two equally near entries
                // passes.
                ASSERT_EQ(distance2(c, host::palette256_rgb(p)), best) << r << ',' << g << ',' << b;

                const std::uint8_t a = host::nearest_ansi16(c);
                // Start again, or the minimum found over the larger palette would carry over into
                // the sixteen colours.
                best = std::numeric_limits<int>::max();
                for (int i = 0; i < 16; ++i)
                    best = std::min(best,
                                    distance2(c, host::ansi16_rgb(static_cast<std::uint8_t>(i))));
                ASSERT_EQ(distance2(c, host::ansi16_rgb(a)), best) << r << ',' << g << ',' << b;
            }
        }
    }
}

TEST(TerminalColour, PaletteEntriesHaveTheirStandardValues) {
    EXPECT_EQ(host::palette256_rgb(16), (pc::Rgb{0, 0, 0}));
    // The cube is 16 + 36r + 6g + b with steps 0, 95, 135, 175, 215, 255, so 19 is blue step 3.
    EXPECT_EQ(host::palette256_rgb(19), (pc::Rgb{0, 0, 175}));
    EXPECT_EQ(host::palette256_rgb(196), (pc::Rgb{255, 0, 0}));
    EXPECT_EQ(host::palette256_rgb(231), (pc::Rgb{255, 255, 255}));
    EXPECT_EQ(host::palette256_rgb(232), (pc::Rgb{8, 8, 8}));
    // The grey ramp is 8 + 10 × (n − 232), so the last entry is 8 + 230 = 238, short of white.
    EXPECT_EQ(host::palette256_rgb(255), (pc::Rgb{238, 238, 238}));
    // The VGA's blue and light grey.
    EXPECT_EQ(host::nearest_palette256(VGA_COLOURS[1]), 19);
    // Light grey is 170 on each channel: ramp entry 248 is 168, nearer than the cube's 175.
    EXPECT_EQ(host::nearest_palette256(VGA_COLOURS[7]), 248);
}

TEST(TerminalColour, CodesSelectForegroundAndBackgroundAtEachDepth) {
    struct Case {
        ColourDepth depth;
        pc::Rgb colour;
        const char* foreground;
        const char* background;
    };
    // The strings are bare parameters, without the escape that opens them or the final m. In
    // sixteen colours, entries 0 to 7 count from 30 and 8 to 15 from 90, with backgrounds ten
    // higher: FF5555 is entry 9, so 91 and 101.
    const Case cases[] = {
        {ColourDepth::TrueColour, {0xAA, 0x00, 0x55}, "38;2;170;0;85", "48;2;170;0;85"},
        {ColourDepth::Palette256, {0x00, 0x00, 0xAA}, "38;5;19", "48;5;19"},
        {ColourDepth::Ansi16, {0xAA, 0x00, 0x00}, "31", "41"},
        {ColourDepth::Ansi16, {0xFF, 0x55, 0x55}, "91", "101"},
        {ColourDepth::Ansi16, {0x00, 0x00, 0x00}, "30", "40"},
        {ColourDepth::Ansi16, {0xFF, 0xFF, 0xFF}, "97", "107"},
    };
    for (const Case& c : cases) {
        std::string fg, bg;
        const host::TerminalColour t = host::terminal_colour(c.colour, c.depth);
        host::append_foreground(fg, t, c.depth);
        host::append_background(bg, t, c.depth);
        EXPECT_EQ(fg, c.foreground);
        EXPECT_EQ(bg, c.background);
    }
}

TEST(TerminalColour, TableMapsEachPaletteIndex) {
    pc::Palette16 palette = VGA_COLOURS;
    // A value outside the standard set shows that the table follows the palette it is given.
    palette[3] = {0x12, 0x34, 0x56}; // a DAC the program changed
    const host::ColourTable t = host::colour_table(palette, ColourDepth::TrueColour);
    EXPECT_EQ(t[1], 0x0000AAu);
    EXPECT_EQ(t[3], 0x123456u);
    EXPECT_EQ(t[15], 0xFFFFFFu);
    // What an entry means depends on the depth: packed red, green and blue at true colour, an ANSI
    // number here, so VGA red (4) becomes 1.
    const host::ColourTable a = host::colour_table(palette, ColourDepth::Ansi16);
    EXPECT_EQ(a[4], 1u);
    EXPECT_EQ(a[14], 11u);
}

} // namespace
