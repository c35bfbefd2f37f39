#include "pc/conversion.h"

#include <cstddef>
#include <optional>

namespace pc {

namespace {

constexpr std::uint32_t DECIMAL_MAX = 2'147'483'647U;

std::optional<unsigned> digit_value(char c, bool hex) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (!hex) return std::nullopt;
    if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    return std::nullopt;
}

// Error positions are 1-based; the end of the text is one past its last character.
Conversion failed_at(std::size_t index) {
    return Conversion{0, static_cast<std::int16_t>(static_cast<std::uint16_t>(index + 1))};
}

} // namespace

Conversion convert_integer(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;

    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < text.size() && text[i] == '$') {
        hex = true;
        ++i;
    }

    // The value is built in 32 bits: decimal up to 2,147,483,647, hex up to $FFFFFFFF.
    std::uint64_t value = 0;
    const std::size_t first_digit = i;
    for (; i < text.size(); ++i) {
        const auto d = digit_value(text[i], hex);
        if (!d) break;
        value = hex ? (value << 4U) | *d : value * 10U + *d;
        if (value > (hex ? 0xFFFF'FFFFULL : DECIMAL_MAX)) return failed_at(i);
    }
    if (i == first_digit || i < text.size()) return failed_at(i);

    auto bits = static_cast<std::uint32_t>(value);
    if (negative) bits = 0U - bits;
    return Conversion{static_cast<std::int32_t>(bits), 0};
}

} // namespace pc
