#include "host/real_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// Host time under the test's control: a sleep ends `late_ns` after the
// instant asked for, and `stall` is the host busy elsewhere.
class FakeHostTime final : public host::HostTime {
public:
    std::uint64_t now_ns() override { return now; }
    void sleep_until_ns(std::uint64_t ns) override {
        slept_ns = ns > now ? ns - now : 0;
        now = std::max(now, ns) + late_ns;
    }
    void stall(std::uint64_t ns) { now += ns; }

    std::uint64_t now = 1'000'000'000;
    std::uint64_t late_ns = 0;
    std::uint64_t slept_ns = 0;
};

constexpr std::uint64_t MS = 1'000'000;
constexpr std::uint64_t TICKS_PER_MS = pc::TICKS_PER_SECOND / 1000;

// A host stall moves emulated time on by one step only. The time let slip is
// made up by shortening the next waits to half, until emulated time is host
// time again; short gaps are host time exactly.
TEST(RealClock, AHostStallIsLetSlipAndMadeUpAfterwards) {
    FakeHostTime host;
    RealClock clock(host);
    EXPECT_EQ(clock.now_ticks(), 0U);
    host.stall(3 * MS);
    EXPECT_EQ(clock.now_ticks(), 3 * TICKS_PER_MS); // within a step: host time
    host.stall(30 * MS);
    EXPECT_EQ(clock.now_ticks(), 3 * TICKS_PER_MS + RealClock::MAX_STEP_TICKS);
    EXPECT_EQ(clock.lag_ticks(), 24 * TICKS_PER_MS);

    // Waits of 20 ms: 10, 10 and 16 ms of host time make up the 24 ms.
    const std::uint64_t expected_sleeps_ms[] = {10, 10, 16, 20};
    for (const std::uint64_t ms : expected_sleeps_ms) {
        const std::uint64_t target = clock.now_ticks() + 20 * TICKS_PER_MS;
        clock.wait_until(target);
        EXPECT_NEAR(static_cast<double>(host.slept_ns), static_cast<double>(ms * MS), 100.0) << ms;
        EXPECT_EQ(clock.now_ticks(), target);
    }
    EXPECT_EQ(clock.lag_ticks(), 0U);
}

// A sleep that ends late is time the program did not see pass: it goes on
// from the instant it waited for, up to one step beyond.
TEST(RealClock, ALateWakeUpCountsFromTheInstantWaitedFor) {
    FakeHostTime host;
    RealClock clock(host);
    host.late_ns = 2 * MS; // an ordinary late wake-up: kept
    clock.wait_until(10 * TICKS_PER_MS);
    EXPECT_EQ(clock.now_ticks(), 12 * TICKS_PER_MS);
    EXPECT_EQ(clock.lag_ticks(), 0U);
    host.late_ns = 40 * MS; // a stall while asleep: let slip
    clock.wait_until(20 * TICKS_PER_MS);
    EXPECT_EQ(clock.now_ticks(), 20 * TICKS_PER_MS + RealClock::MAX_STEP_TICKS);
    EXPECT_EQ(clock.lag_ticks(), 34 * TICKS_PER_MS);
    // A time already passed needs no sleep, and time never goes back.
    const std::uint64_t now = clock.now_ticks();
    clock.wait_until(5 * TICKS_PER_MS);
    EXPECT_EQ(clock.now_ticks(), now);
}

// A long pause (a stopped process) is not raced through afterwards: only a
// tenth of a second of it is made up.
TEST(RealClock, ALongPauseIsForgivenBeyondATenthOfASecond) {
    FakeHostTime host;
    RealClock clock(host);
    host.stall(300 * MS);
    EXPECT_EQ(clock.now_ticks(), RealClock::MAX_STEP_TICKS);
    EXPECT_EQ(clock.lag_ticks(), RealClock::MAX_LAG_TICKS);
    host.stall(1 * MS);
    EXPECT_EQ(clock.now_ticks(), RealClock::MAX_STEP_TICKS + TICKS_PER_MS);
}

} // namespace
