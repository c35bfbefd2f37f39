// The colour depths the terminal display can be told to use (--colors).
#pragma once

#include <optional>
#include <string_view>

namespace host {

enum class ColourDepth { TrueColour, Palette256, Ansi16 };

// "24bit", "256" or "16".
const char* colour_depth_name(ColourDepth depth);
std::optional<ColourDepth> parse_colour_depth(std::string_view text);

} // namespace host
