// The colours a terminal can show: 24-bit, the 256-colour palette's cube and
// grey ramp, or the 16 ANSI colours; and the escape codes that select them.
#pragma once

#include "host/backend/backend_settings.h"
#include "pc/frame.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace host {

// What the terminal offers, judged from COLORTERM and TERM (either may be
// null): 24-bit where COLORTERM says truecolor or 24bit or TERM names a
// terminal known for it, 16 colours for the Linux console and terminals like
// it, the 256-colour palette otherwise.
ColourDepth detect_colour_depth(const char* term, const char* colorterm);

// A colour as the terminal is told it: 0xRRGGBB for 24-bit, the palette
// index for the other depths.
using TerminalColour = std::uint32_t;

// Nearest entry of the 6 × 6 × 6 cube (16 to 231) or the grey ramp (232 to
// 255). Entries 0 to 15 are left out: terminals let users redefine them.
std::uint8_t nearest_palette256(pc::Rgb colour);
// Nearest ANSI colour 0 to 15, taking the ANSI colours at their usual
// (VGA-like) values, so the VGA's default sixteen map to themselves.
std::uint8_t nearest_ansi16(pc::Rgb colour);
// The colour of a 256-palette entry 16 to 255, and of an ANSI colour.
pc::Rgb palette256_rgb(std::uint8_t index);
pc::Rgb ansi16_rgb(std::uint8_t index);

TerminalColour terminal_colour(pc::Rgb colour, ColourDepth depth);

// The terminal colour of each of a frame's sixteen palette indices.
using ColourTable = std::array<TerminalColour, 16>;
ColourTable colour_table(const pc::Palette16& palette, ColourDepth depth);

// SGR parameters selecting a foreground or background colour, without the
// CSI and the final 'm': "38;2;170;0;0", "48;5;19", "91".
void append_foreground(std::string& out, TerminalColour colour, ColourDepth depth);
void append_background(std::string& out, TerminalColour colour, ColourDepth depth);

} // namespace host
