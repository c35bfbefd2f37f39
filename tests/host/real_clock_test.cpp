#include "host/real_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

namespace {

using host::RealClock;

TEST(RealClock, TicksAreDotsOfThe25175KHzClock) {
    EXPECT_EQ(RealClock::ticks_from_ns(1'000'000'000), 25'175'000U);
    EXPECT_EQ(RealClock::ticks_from_ns(0), 0U);
    // A 0Dh frame: 449 lines of 800 dots.
    EXPECT_EQ(RealClock::ns_from_ticks(449 * 800), 14'268'124U); // 14.2681231 ms, rounded up
    EXPECT_EQ(RealClock::ticks_from_ns(14'268'124), 449U * 800U);
    EXPECT_EQ(RealClock::ticks_from_ns(14'268'123), 449U * 800U - 1);
    // Exact for whole seconds, and no overflow after a century of running.
    const std::uint64_t century_s = 100ULL * 365 * 24 * 3600;
    EXPECT_EQ(RealClock::ticks_from_ns(century_s * 1'000'000'000), century_s * 25'175'000);
    EXPECT_EQ(RealClock::ns_from_ticks(century_s * 25'175'000), century_s * 1'000'000'000);
    // A wait never ends before its tick: ns_from_ticks rounds up.
    for (std::uint64_t t : {1ULL, 2ULL, 799ULL, 359'200ULL, 25'174'999ULL, 123'456'789'012ULL}) {
        EXPECT_GE(RealClock::ticks_from_ns(RealClock::ns_from_ticks(t)), t) << t;
        EXPECT_LT(RealClock::ticks_from_ns(RealClock::ns_from_ticks(t) - 1), t) << t;
    }
}

TEST(RealClock, WaitSleepsToTheInstantAndNeverBackwards) {
    RealClock clock;
    EXPECT_TRUE(clock.is_real_time());
    const std::uint64_t start = clock.now_ticks();
    const std::uint64_t target = start + pc::TICKS_PER_SECOND / 20; // 50 ms
    const auto t0 = std::chrono::steady_clock::now();
    clock.wait_until(target);
    const auto slept = std::chrono::steady_clock::now() - t0;
    EXPECT_GE(clock.now_ticks(), target);
    EXPECT_GE(slept, std::chrono::milliseconds(45));
    EXPECT_LT(slept, std::chrono::milliseconds(500));

    // A time that has passed: no sleep at all.
    const auto t1 = std::chrono::steady_clock::now();
    clock.wait_until(start);
    EXPECT_LT(std::chrono::steady_clock::now() - t1, std::chrono::milliseconds(20));
    EXPECT_GE(clock.now_ticks(), target);
}

// A host stall (here a 30 ms sleep between two looks at the clock) moves
// emulated time on by one step only. The time let slip is made up by
// shortening the next waits to half, until emulated time is host time again.
TEST(RealClock, AHostStallIsLetSlipAndMadeUpAfterwards) {
    using std::chrono::milliseconds;
    RealClock clock;
    const std::uint64_t before = clock.now_ticks();
    std::this_thread::sleep_for(milliseconds(30));
    const std::uint64_t after = clock.now_ticks();
    EXPECT_EQ(after - before, RealClock::MAX_STEP_TICKS);
    EXPECT_GE(clock.lag_ticks() + RealClock::MAX_STEP_TICKS, RealClock::ticks_from_ns(30'000'000));

    const auto slept_for = [&](std::uint64_t ticks) {
        const auto t0 = std::chrono::steady_clock::now();
        clock.wait_until(clock.now_ticks() + ticks);
        return std::chrono::steady_clock::now() - t0;
    };
    const std::uint64_t ms20 = pc::TICKS_PER_SECOND / 50;
    const auto first = slept_for(ms20);
    EXPECT_GE(first, milliseconds(9));
    EXPECT_LT(first, milliseconds(15));
    for (int i = 0; i < 3 && clock.lag_ticks() > 0; ++i) static_cast<void>(slept_for(ms20));
    EXPECT_EQ(clock.lag_ticks(), 0U);
    const auto evened = slept_for(ms20);
    EXPECT_GE(evened, milliseconds(19));
    EXPECT_LT(evened, milliseconds(25));

    // Short gaps are host time exactly: nothing slips.
    for (int i = 0; i < 1000; ++i) static_cast<void>(clock.now_ticks());
    EXPECT_EQ(clock.lag_ticks(), 0U);
}

// A long pause (a stopped process) is not raced through afterwards: only a
// tenth of a second of it is made up.
TEST(RealClock, ALongPauseIsForgivenBeyondATenthOfASecond) {
    RealClock clock;
    static_cast<void>(clock.now_ticks());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    static_cast<void>(clock.now_ticks());
    EXPECT_EQ(clock.lag_ticks(), RealClock::MAX_LAG_TICKS);
}

} // namespace
