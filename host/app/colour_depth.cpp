/*
 * Maps colour depths to their command-line names and back; both functions must spell a name alike,
 * or a name given out by one would be refused by the other.
 */
#include "host/app/colour_depth.h"

namespace host {

const char* colour_depth_name(ColourDepth depth) {
    switch (depth) {
    case ColourDepth::TrueColour:
        return "24bit";
    case ColourDepth::Palette256:
        return "256";
    case ColourDepth::Ansi16:
        return "16";
    }
    return "?";
}

std::optional<ColourDepth> parse_colour_depth(std::string_view text) {
    if (text == "24bit") return ColourDepth::TrueColour;
    if (text == "256") return ColourDepth::Palette256;
    if (text == "16") return ColourDepth::Ansi16;
    return std::nullopt;
}

} // namespace host
