// Emulated time. One tick is one dot of the VGA's 25.175 MHz dot clock, so
// a scan line of the graphics modes is exactly 800 ticks.
#pragma once

#include <cstdint>

namespace pc {

inline constexpr std::uint64_t TICKS_PER_SECOND = 25'175'000;

class Clock {
public:
    virtual ~Clock() = default;
    // Emulated time since the machine was switched on.
    virtual std::uint64_t now_ticks() = 0;
    // Lets emulated time reach `ticks`: a real clock sleeps until then, a
    // virtual clock jumps there. Never goes backwards.
    virtual void wait_until(std::uint64_t ticks) = 0;
    // True when time passes by itself (host time), false when it moves only
    // through wait_until.
    virtual bool is_real_time() const = 0;
};

// Time that moves only when the machine waits: headless runs are as fast as
// the host allows and fully deterministic.
class VirtualClock final : public Clock {
public:
    std::uint64_t now_ticks() override { return now_; }
    void wait_until(std::uint64_t ticks) override {
        if (ticks > now_) now_ = ticks;
    }
    bool is_real_time() const override { return false; }

private:
    std::uint64_t now_ = 0;
};

} // namespace pc
