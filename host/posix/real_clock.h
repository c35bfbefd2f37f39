// Emulated time that follows the host's monotonic clock.
#pragma once

#include "pc/clock.h"

#include <cstdint>
#include <ctime>

namespace host {

// Dot-clock ticks since construction. Waiting sleeps to the exact instant
// (an absolute clock_nanosleep on CLOCK_MONOTONIC, the clock behind
// std::chrono::steady_clock), so polling for the retrace costs no CPU.
class RealClock final : public pc::Clock {
public:
    RealClock();
    std::uint64_t now_ticks() override;
    void wait_until(std::uint64_t ticks) override;
    bool is_real_time() const override { return true; }

    // Conversions between host nanoseconds and dot-clock ticks; the
    // nanoseconds of a tick are rounded up, so a wait never ends early.
    static std::uint64_t ticks_from_ns(std::uint64_t ns);
    static std::uint64_t ns_from_ticks(std::uint64_t ticks);

private:
    std::uint64_t elapsed_ns() const;
    timespec start_{};
};

} // namespace host
