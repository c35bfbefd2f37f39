// The pseudo-random generator: PCG32 (XSH-RR, 64-bit state), so that a seed
// gives the same run on every machine and build.
#pragma once

#include <cstdint>

namespace pc {

class Generator {
public:
    void seed(std::uint64_t s);
    std::uint32_t next();
    // Uniform in [0, n); n = 0 gives 0 without advancing the generator.
    std::uint16_t random(std::uint16_t n);

private:
    std::uint64_t state_ = 0;
    std::uint64_t inc_ = 109;
};

// The seed the time of day gives: hundredths of a second since midnight.
std::uint64_t seed_from_time_of_day(int hours, int minutes, int seconds, int hundredths);

} // namespace pc
