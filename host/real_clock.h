// Emulated time that follows the host's monotonic clock.
#pragma once

#include "pc/clock.h"

#include <cstdint>

namespace host {

// The host's time as the real clock needs it: nanoseconds on a monotonic
// clock, and a sleep to an instant on it.
class HostTime {
public:
    virtual ~HostTime() = default;
    virtual std::uint64_t now_ns() = 0;
    // Returns at `ns` or later (never earlier, whatever signals arrive).
    virtual void sleep_until_ns(std::uint64_t ns) = 0;
};

// CLOCK_MONOTONIC (the clock behind std::chrono::steady_clock), slept on
// with an absolute clock_nanosleep, so polling for the retrace costs no CPU.
class MonotonicTime final : public HostTime {
public:
    std::uint64_t now_ns() override;
    void sleep_until_ns(std::uint64_t ns) override;
};

// Dot-clock ticks since construction.
//
// The host is not a dedicated PC: it may deschedule the process, wake it late
// or stop it outright. A real machine never loses time to that, so neither
// does the emulated one: between two looks at the clock emulated time moves
// on by at most MAX_STEP_TICKS beyond what was waited for, and the rest of
// the host's delay is let slip. The emulated display then never misses a
// retrace the program was in time for. Slipped time up to MAX_LAG_TICKS is
// made up afterwards by halving the following waits, so over a run emulated
// time keeps to host time; a longer pause (a stopped process) is forgiven
// rather than raced through.
class RealClock final : public pc::Clock {
public:
    // 6 ms: far longer than the program runs between two port accesses or
    // than a busy host takes to wake a sleeper, and well under the 14 ms from
    // the end of one retrace to the start of the next in the fastest mode, so
    // a single stall can never carry the program past a retrace.
    static constexpr std::uint64_t MAX_STEP_TICKS = pc::TICKS_PER_SECOND * 6 / 1000;
    // A tenth of a second: made up within a few dozen frames.
    static constexpr std::uint64_t MAX_LAG_TICKS = pc::TICKS_PER_SECOND / 10;

    RealClock();
    // On another host time (tests); `host` must outlive the clock.
    explicit RealClock(HostTime& host);
    RealClock(const RealClock&) = delete;
    RealClock& operator=(const RealClock&) = delete;

    std::uint64_t now_ticks() override;
    void wait_until(std::uint64_t ticks) override;
    bool is_real_time() const override { return true; }

    // How far emulated time is behind host time and still to be made up.
    std::uint64_t lag_ticks() const { return lag_; }

    // Conversions between host nanoseconds and dot-clock ticks; the
    // nanoseconds of a tick are rounded up, so a wait never ends early.
    static std::uint64_t ticks_from_ns(std::uint64_t ns);
    static std::uint64_t ns_from_ticks(std::uint64_t ticks);

private:
    std::uint64_t host_ticks();

    MonotonicTime monotonic_;
    HostTime& host_;
    std::uint64_t start_ns_;
    // Emulated time is host time less forgiven_ and lag_.
    std::uint64_t forgiven_ = 0;
    std::uint64_t lag_ = 0;
    std::uint64_t last_ = 0; // the latest emulated time handed out or waited for
};

} // namespace host
