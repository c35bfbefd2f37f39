#include "pc/generator.h"

namespace pc {

namespace {

constexpr std::uint64_t MULTIPLIER = 6364136223846793005ULL;
constexpr std::uint64_t INCREMENT = 109;

constexpr std::uint32_t rotate_right(std::uint32_t x, unsigned r) {
    return (x >> r) | (x << ((32U - r) & 31U));
}

} // namespace

void Generator::seed(std::uint64_t s) {
    state_ = 0;
    inc_ = INCREMENT;
    next();
    state_ += s;
    next();
}

// PCG32 XSH-RR: advance the 64-bit LCG, output a rotated xorshift of the old state.
std::uint32_t Generator::next() {
    const std::uint64_t old = state_;
    state_ = old * MULTIPLIER + inc_;
    const auto x = static_cast<std::uint32_t>(((old >> 18U) ^ old) >> 27U);
    const auto r = static_cast<unsigned>(old >> 59U);
    return rotate_right(x, r);
}

// Multiply-and-shift maps the 32-bit output onto [0, n) without a division.
std::uint16_t Generator::random(std::uint16_t n) {
    if (n == 0) return 0;
    return static_cast<std::uint16_t>((static_cast<std::uint64_t>(next()) * n) >> 32U);
}

std::uint64_t seed_from_time_of_day(int hours, int minutes, int seconds, int hundredths) {
    const std::int64_t total =
        ((static_cast<std::int64_t>(hours) * 60 + minutes) * 60 + seconds) * 100 + hundredths;
    return static_cast<std::uint64_t>(total);
}

} // namespace pc
