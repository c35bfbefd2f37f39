#include "host/posix/real_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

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

} // namespace
