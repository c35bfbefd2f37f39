// The names of the terminal display's colour depths (--colors).
#pragma once

#include "host/backend/backend_settings.h"

#include <optional>
#include <string_view>

namespace host {

// "24bit", "256" or "16".
const char* colour_depth_name(ColourDepth depth);
std::optional<ColourDepth> parse_colour_depth(std::string_view text);

} // namespace host
