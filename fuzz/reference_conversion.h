// A second, independent reading of the string-to-integer conversion, for the
// fuzz targets to hold pc::convert_integer against. It works on the text as
// a whole (significant digits counted and compared as strings) where the
// run-time builds the value digit by digit.
#pragma once

#include <cstdint>
#include <string_view>

namespace fuzz {

struct ReferenceConversion {
    bool ok = false;
    std::int32_t value = 0;    // 0 when the conversion failed
    std::size_t failed_at = 0; // 1-based position of the first unusable character
};

ReferenceConversion reference_convert(std::string_view text);

} // namespace fuzz
