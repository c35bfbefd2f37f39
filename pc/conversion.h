// String to integer, as the program's run-time converts its answers.
#pragma once

#include <cstdint>
#include <string_view>

namespace pc {

struct Conversion {
    std::int32_t value = 0; // 0 when the conversion failed
    std::int16_t code = 0;  // 0 on success, else the 1-based error position
};

Conversion convert_integer(std::string_view text);

} // namespace pc
