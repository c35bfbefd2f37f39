#include "host/picture/next_frame.h"

#include "pc/clock.h"

namespace host {

void NextFrame::taken(const pc::FrameInfo& frame, Clock::time_point arrived) {
    if (seen_ && frame.number > number_ && frame.ticks > ticks_) {
        // Per frame, where some were dropped between the two.
        const double seconds = static_cast<double>(frame.ticks - ticks_) /
                               static_cast<double>(pc::TICKS_PER_SECOND) /
                               static_cast<double>(frame.number - number_);
        period_ =
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    } else if (seen_) {
        period_.reset();
    }
    seen_ = true;
    number_ = frame.number;
    ticks_ = frame.ticks;
    arrived_ = arrived;
}

std::optional<NextFrame::Clock::time_point> NextFrame::wait_until(Clock::time_point now) const {
    if (!period_) return std::nullopt;
    const Clock::time_point until = arrived_ + *period_ + LATE_AT_MOST;
    if (until <= now) return std::nullopt;
    return until;
}

} // namespace host
