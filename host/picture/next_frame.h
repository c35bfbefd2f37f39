// When the next frame is due at the window: the newest one's arrival plus
// one emulated frame period, once two frames in a row have shown the
// period. The window thread sleeps until then (and a little longer) instead
// of being woken by the program's thread for every frame: a wake-up across
// threads costs the waker as much again as the sleeper, and the frames of an
// emulated display come as regularly as the host clock runs.
#pragma once

#include "pc/frame.h"

#include <chrono>
#include <cstdint>
#include <optional>

namespace host {

class NextFrame {
public:
    using Clock = std::chrono::steady_clock;

    // How long after it is due the window thread waits for a frame before
    // it asks to be woken for it instead: room for the program thread's own
    // lateness in handing it over.
    static constexpr std::chrono::microseconds LATE_AT_MOST{1500};

    // The frame taken, which reached the slot at `arrived`.
    void taken(const pc::FrameInfo& frame, Clock::time_point arrived);
    // Frames start again (a new mode, a new window).
    void restart() { *this = NextFrame{}; }
    // Until when to wait for the next frame by time alone; none where the
    // period is not known, or that time has passed by `now`.
    std::optional<Clock::time_point> wait_until(Clock::time_point now) const;

private:
    bool seen_ = false;
    std::uint64_t number_ = 0;
    std::uint64_t ticks_ = 0;
    Clock::time_point arrived_{};
    std::optional<Clock::duration> period_;
};

} // namespace host
