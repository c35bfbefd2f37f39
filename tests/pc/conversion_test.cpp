/*
 * Runs pc::convert_integer over a table of texts and compares both the number and the error code
 * it returns. A second test narrows the 32-bit results to 16 bits to show which value a 16-bit
 * setting would end up with.
 */
#include "pc/conversion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace {

// A code of 0 means success. Otherwise it is the position, counted from 1, of the character that
// stopped the conversion, or one past the end when the text ran out, and the value is 0. So
// "12abc" gives 3 and "+" gives 2.
struct Case {
    std::string_view text;
    std::int32_t value;
    std::int16_t code;
};

TEST(ConvertInteger, AnswersAsTheDialogueReadsThem) {
    // Leading spaces are skipped, but a trailing space or a leading tab is an error. Hexadecimal
    // may fill all 32 bits, so $FFFFFFFF is -1. A minus does not widen the decimal range:
    // -2147483648 fails at its last digit.
    const Case cases[] = {
        // Decimal, blanks and signs.
        {"5", 5, 0},
        {"  5", 5, 0},
        {"5 ", 0, 2},
        {" 5 ", 0, 3},
        {"+5", 5, 0},
        {"-5", -5, 0},
        {"  -12", -12, 0},
        {"- 5", 0, 2},
        {"+-5", 0, 2},
        {"--5", 0, 2},
        {"0", 0, 0},
        {"-0", 0, 0},
        {"007", 7, 0},
        {"0000000000002147483647", 2147483647, 0},
        // Hexadecimal.
        {"$1F", 31, 0},
        {"$1f", 31, 0},
        {"-$10", -16, 0},
        {"+$aBcD", 0xABCD, 0},
        {"$FFFFFFFF", -1, 0},
        {"-$FFFFFFFF", 1, 0},
        {"$80000000", INT32_MIN, 0},
        {"$000000000001", 1, 0},
        {"$100000000", 0, 10},
        {"$1G", 0, 3},
        {"$ 1", 0, 2},
        {"1$", 0, 2},
        {"1F", 0, 2},
        // Not numbers at all.
        {"abc", 0, 1},
        {"12abc", 0, 3},
        {"+", 0, 2},
        {"-", 0, 2},
        {"$", 0, 2},
        {"-$", 0, 3},
        {"   ", 0, 4},
        {"", 0, 1},
        {"\t5", 0, 1},
        {"1.5", 0, 2},
        {"1,000", 0, 2},
        // The 32-bit range.
        {"65546", 65546, 0},
        {"32768", 32768, 0},
        {"2147483647", 2147483647, 0},
        {"-2147483647", -2147483647, 0},
        {"2147483648", 0, 10},
        {"-2147483648", 0, 11},
        {"99999999999999999999", 0, 10},
    };
    for (const Case& c : cases) {
        const pc::Conversion result = pc::convert_integer(c.text);
        EXPECT_EQ(result.value, c.value) << '"' << c.text << '"';
        EXPECT_EQ(result.code, c.code) << '"' << c.text << '"';
    }
}

TEST(ConvertInteger, SixteenBitSettingsKeepTheLowBits) {
    const auto low16 = [](std::string_view text) {
        return static_cast<std::int16_t>(
            static_cast<std::uint16_t>(pc::convert_integer(text).value));
    };
    // 65546 is 65536 + 10, so 10 remains. The 32-bit conversion itself succeeds, and the wrap
    // comes only from the narrowing.
    EXPECT_EQ(low16("65546"), 10);
    EXPECT_EQ(low16("32768"), -32768);
    EXPECT_EQ(low16("-32769"), 32767);
    EXPECT_EQ(low16("$FFFF"), -1);
}

} // namespace
