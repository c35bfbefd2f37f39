// The string-to-integer conversion on arbitrary text, held against the
// independent reading in fuzz/reference_conversion.h: the same success or
// failure, the same 32-bit value, the same error position; and the program's
// view of it (pc::str_to_int) agrees with both.
#include "fuzz/fuzz_machine.h"
#include "fuzz/reference_conversion.h"
#include "pc/conversion.h"
#include "pc/pc.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const pc::Conversion got = pc::convert_integer(text);
    const fuzz::ReferenceConversion want = fuzz::reference_convert(text);
    const std::string shown(text.substr(0, 200));

    fuzz::check((got.code == 0) == want.ok, "success or failure", shown);
    fuzz::check(got.value == want.value, "value", shown);
    if (!want.ok) {
        // The position is a 16-bit number, as the run-time's is.
        const auto position = static_cast<std::int16_t>(static_cast<std::uint16_t>(want.failed_at));
        fuzz::check(got.code == position, "error position", shown);
    }

    std::int16_t code = -1;
    fuzz::check(pc::str_to_int(text, code) == got.value && code == got.code, "str_to_int", shown);
    return 0;
}
