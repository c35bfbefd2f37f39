#include "host/picture/next_frame.h"

#include "pc/clock.h"

#include <gtest/gtest.h>

namespace {

using host::NextFrame;
using namespace std::chrono_literals;

pc::FrameInfo frame(std::uint64_t number) {
    pc::FrameInfo f;
    f.number = number;
    f.ticks = number * (pc::TICKS_PER_SECOND / 100); // 10 ms a frame
    return f;
}

TEST(NextFrame, IsDueOnePeriodAfterTheLastOnceThePeriodIsKnown) {
    const NextFrame::Clock::time_point t0{};
    NextFrame next;
    EXPECT_FALSE(next.wait_until(t0));
    next.taken(frame(1), t0);
    EXPECT_FALSE(next.wait_until(t0)); // one frame shows no period
    next.taken(frame(2), t0 + 10ms);
    EXPECT_EQ(next.wait_until(t0 + 11ms), t0 + 20ms + NextFrame::LATE_AT_MOST);
    // Past that, the window thread is to be woken for the frame instead.
    EXPECT_FALSE(next.wait_until(t0 + 20ms + NextFrame::LATE_AT_MOST));
    // A frame dropped between two taken ones: the period is still one frame's.
    next.taken(frame(4), t0 + 40ms);
    EXPECT_EQ(next.wait_until(t0 + 41ms), t0 + 50ms + NextFrame::LATE_AT_MOST);
    // Numbers that start again (a new mode) show no period.
    next.taken(frame(1), t0 + 45ms);
    EXPECT_FALSE(next.wait_until(t0 + 46ms));
    next.taken(frame(2), t0 + 55ms);
    EXPECT_TRUE(next.wait_until(t0 + 56ms));
    next.restart();
    EXPECT_FALSE(next.wait_until(t0 + 56ms));
}

} // namespace
