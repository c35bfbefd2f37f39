#include "fuzz/reference_conversion.h"

#include <algorithm>

namespace fuzz {
namespace {

bool decimal_digit(char c) {
    return c >= '0' && c <= '9';
}

bool hex_digit(char c) {
    return decimal_digit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

unsigned digit_value(char c) {
    if (decimal_digit(c)) return static_cast<unsigned>(c - '0');
    if (c >= 'a') return static_cast<unsigned>(c - 'a' + 10);
    return static_cast<unsigned>(c - 'A' + 10);
}

ReferenceConversion failure(std::size_t index) {
    return {false, 0, index + 1};
}

} // namespace

ReferenceConversion reference_convert(std::string_view text) {
    // Blanks, one sign, one '$': the prefix before the digits.
    std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) return failure(text.size());
    const bool negative = text[start] == '-';
    if (text[start] == '+' || text[start] == '-') ++start;
    const bool hex = start < text.size() && text[start] == '$';
    if (hex) ++start;

    const std::string_view rest = text.substr(start);
    std::size_t run = 0;
    while (run < rest.size() && (hex ? hex_digit(rest[run]) : decimal_digit(rest[run]))) ++run;
    if (run == 0) return failure(start);

    // Leading zeros carry no value; the significant digits decide whether the
    // number fits: at most 8 hex digits, at most 10 decimal ones and then no
    // more than "2147483647". The digit that first makes it too big is the
    // one that cannot be used: the tenth when the first ten already exceed
    // that, else the first beyond the widest.
    const std::string_view digits = rest.substr(0, run);
    const std::size_t zeros = std::min(digits.find_first_not_of('0'), digits.size());
    const std::string_view significant = digits.substr(zeros);
    const std::size_t widest = hex ? 8 : 10;
    if (!hex && significant.size() >= widest &&
        significant.substr(0, widest) > std::string_view("2147483647"))
        return failure(start + zeros + widest - 1);
    if (significant.size() > widest) return failure(start + zeros + widest);
    if (run < rest.size()) return failure(start + run);

    std::uint64_t magnitude = 0;
    for (const char c : significant) magnitude = magnitude * (hex ? 16 : 10) + digit_value(c);
    std::uint32_t bits = static_cast<std::uint32_t>(magnitude);
    if (negative) bits = ~bits + 1U;
    return {true, static_cast<std::int32_t>(bits), 0};
}

} // namespace fuzz
