/*
 * Chooses a colour depth from two environment strings, reduces RGB colours to what that depth can
 * carry, and writes the result as SGR parameters. A TerminalColour does not record its depth, so
 * the depth given to terminal_colour or colour_table must be given again to append_foreground or
 * append_background: a 24-bit value written as Palette256 would keep only its blue byte, read as
 * an index. Everything works on constant tables and arguments, so no state passes from one call to
 * the next.
 */
#include "host/terminal/colour.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <limits>

namespace host {
namespace {

// The first step is 95 wide and the others 40, so one division cannot turn a channel value into a
// level; nearest_cube_level searches instead.
constexpr std::array<std::uint8_t, 6> CUBE_LEVELS = {0, 95, 135, 175, 215, 255};

// The ANSI colours in ANSI order (red is 1, blue is 4) at the values the
// Linux console and most terminals start with: the VGA's own.
constexpr std::array<pc::Rgb, 16> ANSI_COLOURS = {{
    {0x00, 0x00, 0x00},
    {0xAA, 0x00, 0x00},
    {0x00, 0xAA, 0x00},
    {0xAA, 0x55, 0x00},
    {0x00, 0x00, 0xAA},
    {0xAA, 0x00, 0xAA},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0xFF, 0x55, 0x55},
    {0x55, 0xFF, 0x55},
    {0xFF, 0xFF, 0x55},
    {0x55, 0x55, 0xFF},
    {0xFF, 0x55, 0xFF},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0xFF, 0xFF},
}};

// Squared distance, which orders colours as the true distance would and needs no square root. With
// channels of 0 to 255 it reaches at most 3 * 255 * 255 = 195075, well within an int.
int distance2(pc::Rgb a, pc::Rgb b) {
    const int dr = a.r - b.r;
    const int dg = a.g - b.g;
    const int db = a.b - b.b;
    return dr * dr + dg * dg + db * db;
}

// The strict comparison keeps the lower level on a tie: 115 is 20 away from both 95 and 135 and
// gives index 1. The result is an index from 0 to 5, not a channel value.
int nearest_cube_level(std::uint8_t v) {
    int best = 0;
    for (int i = 1; i < 6; ++i)
        if (std::abs(v - CUBE_LEVELS[i]) < std::abs(v - CUBE_LEVELS[best])) best = i;
    return best;
}

bool starts_with(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// The buffer has room for the ten digits of the largest 32-bit value, so the conversion cannot run
// out of space. to_chars writes no terminator, hence the append by range.
void append_number(std::string& out, unsigned value) {
    char digits[12];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    (void)error;
    out.append(digits, end);
}

// base: 38 or 48 (extended colours), 30 or 40 (ANSI colours).
void append_colour(std::string& out, TerminalColour colour, ColourDepth depth, unsigned base) {
    switch (depth) {
    case ColourDepth::TrueColour:
        append_number(out, base + 8);
        out += ";2;";
        append_number(out, (colour >> 16) & 0xFF);
        out += ';';
        append_number(out, (colour >> 8) & 0xFF);
        out += ';';
        append_number(out, colour & 0xFF);
        return;
    case ColourDepth::Palette256:
        append_number(out, base + 8);
        out += ";5;";
        append_number(out, colour & 0xFF);
        return;
    // Index 12 as a background has low bits 4 and is bright, so it gives 40 + 60 + 4 = 104.
    case ColourDepth::Ansi16:
        // 30-37 / 40-47, bright ones 90-97 / 100-107.
        append_number(out, (colour & 0x0F) < 8 ? base + (colour & 7) : base + 60 + (colour & 7));
        return;
    }
}

} // namespace

ColourDepth detect_colour_depth(const char* term_variable, const char* colorterm_variable) {
    // A string_view must not be built from a null pointer, so an unset variable is read as an
    // empty string.
    const std::string_view colorterm = colorterm_variable ? colorterm_variable : "";
    const std::string_view term = term_variable ? term_variable : "";
    if (colorterm == "truecolor" || colorterm == "24bit") return ColourDepth::TrueColour;

    // Terminals that take 24-bit colour whatever COLORTERM says (it does not
    // survive ssh or sudo), and terminfo's "-direct" entries.
    static constexpr std::string_view TRUE_COLOUR_TERMS[] = {
        "xterm-kitty", "alacritty", "foot", "wezterm", "contour", "xterm-ghostty", "iterm2"};
    if (contains(term, "truecolor") || contains(term, "24bit") || contains(term, "-direct"))
        return ColourDepth::TrueColour;
    for (const std::string_view name : TRUE_COLOUR_TERMS)
        if (starts_with(term, name)) return ColourDepth::TrueColour;

    // Tested before the sixteen-colour prefixes, so that a name such as "linux-256color" gets the
    // larger palette. Likewise "contour" has to be matched above, since the prefix "con" below
    // would take it too.
    if (contains(term, "256color")) return ColourDepth::Palette256;
    // The Linux and BSD consoles and the old ANSI terminals know sixteen colours.
    static constexpr std::string_view SIXTEEN_COLOUR_TERMS[] = {"linux",  "con", "cons25", "ansi",
                                                                "pcansi", "vt",  "sun"};
    for (const std::string_view name : SIXTEEN_COLOUR_TERMS)
        if (starts_with(term, name)) return ColourDepth::Ansi16;
    // An empty or unknown name ends here.
    return ColourDepth::Palette256;
}

pc::Rgb palette256_rgb(std::uint8_t index) {
    if (index >= 232) {
        // 232 gives 8 and 255 gives 8 + 10 * 23 = 238, so the ramp holds neither pure black nor
        // pure white.
        const auto v = static_cast<std::uint8_t>(8 + 10 * (index - 232));
        return {v, v, v};
    }
    if (index >= 16) {
        // The offset is a three-digit number in base 6, red first: index 196 gives 180, digits 5,
        // 0, 0, and so {255, 0, 0}.
        const int i = index - 16;
        return {CUBE_LEVELS[i / 36], CUBE_LEVELS[(i / 6) % 6], CUBE_LEVELS[i % 6]};
    }
    return ansi16_rgb(index);
}

// The mask keeps the lookup inside the table; an index of 17 reads entry 1.
pc::Rgb ansi16_rgb(std::uint8_t index) {
    return ANSI_COLOURS[index & 0x0F];
}

// Each channel can be rounded by itself because the cube holds every combination of its levels.
// That gives the best cube entry, which is then weighed against one grey.
std::uint8_t nearest_palette256(pc::Rgb colour) {
    const int r = nearest_cube_level(colour.r);
    const int g = nearest_cube_level(colour.g);
    const int b = nearest_cube_level(colour.b);
    const auto cube = static_cast<std::uint8_t>(16 + 36 * r + 6 * g + b);

    // The grey ramp runs 8, 18, ..., 238: the step nearest the mean.
    const int mean = (colour.r + colour.g + colour.b) / 3;
    // Adding 5 rounds to the nearest step, and the clamp covers means beyond the ramp's ends. A
    // mean of 100 gives 97 / 10 = 9, the grey 98; a mean of 255 gives 25, clamped to 23.
    const int step = std::clamp((mean - 8 + 5) / 10, 0, 23);
    const auto grey = static_cast<std::uint8_t>(232 + step);

    // {100, 100, 100} lies 75 from the cube's 95s and 12 from grey 98, so entry 241 wins. A tie
    // goes to the cube.
    return distance2(colour, palette256_rgb(grey)) < distance2(colour, palette256_rgb(cube)) ? grey
                                                                                             : cube;
}

std::uint8_t nearest_ansi16(pc::Rgb colour) {
    std::uint8_t best = 0;
    int best_distance = std::numeric_limits<int>::max();
    for (std::uint8_t i = 0; i < 16; ++i) {
        const int d = distance2(colour, ANSI_COLOURS[i]);
        // On equal distances the lower index stays.
        if (d < best_distance) {
            best = i;
            best_distance = d;
        }
    }
    return best;
}

TerminalColour terminal_colour(pc::Rgb colour, ColourDepth depth) {
    switch (depth) {
    case ColourDepth::TrueColour:
        // Each channel is widened to 32 bits before its shift, so the bytes land side by side as
        // 0xRRGGBB.
        return TerminalColour{colour.r} << 16 | TerminalColour{colour.g} << 8 | colour.b;
    case ColourDepth::Palette256:
        return nearest_palette256(colour);
    case ColourDepth::Ansi16:
        return nearest_ansi16(colour);
    }
    return 0;
}

ColourTable colour_table(const pc::Palette16& palette, ColourDepth depth) {
    ColourTable table{};
    for (std::size_t i = 0; i < palette.size(); ++i) table[i] = terminal_colour(palette[i], depth);
    return table;
}

void append_foreground(std::string& out, TerminalColour colour, ColourDepth depth) {
    append_colour(out, colour, depth, 30);
}

void append_background(std::string& out, TerminalColour colour, ColourDepth depth) {
    append_colour(out, colour, depth, 40);
}

} // namespace host
