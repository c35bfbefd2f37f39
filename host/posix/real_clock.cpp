#include "host/posix/real_clock.h"

#include <cerrno>

namespace host {
namespace {

constexpr std::uint64_t NS_PER_SECOND = 1'000'000'000;

std::uint64_t to_ns(const timespec& t) {
    return static_cast<std::uint64_t>(t.tv_sec) * NS_PER_SECOND +
           static_cast<std::uint64_t>(t.tv_nsec);
}

} // namespace

RealClock::RealClock() {
    ::clock_gettime(CLOCK_MONOTONIC, &start_);
}

// Split into whole seconds and the rest so that neither product overflows
// 64 bits however long the program runs.
std::uint64_t RealClock::ticks_from_ns(std::uint64_t ns) {
    return ns / NS_PER_SECOND * pc::TICKS_PER_SECOND +
           ns % NS_PER_SECOND * pc::TICKS_PER_SECOND / NS_PER_SECOND;
}

std::uint64_t RealClock::ns_from_ticks(std::uint64_t ticks) {
    const std::uint64_t rest = ticks % pc::TICKS_PER_SECOND;
    return ticks / pc::TICKS_PER_SECOND * NS_PER_SECOND +
           (rest * NS_PER_SECOND + pc::TICKS_PER_SECOND - 1) / pc::TICKS_PER_SECOND;
}

std::uint64_t RealClock::elapsed_ns() const {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return to_ns(now) - to_ns(start_);
}

std::uint64_t RealClock::now_ticks() {
    return ticks_from_ns(elapsed_ns());
}

void RealClock::wait_until(std::uint64_t ticks) {
    const std::uint64_t deadline = to_ns(start_) + ns_from_ticks(ticks);
    const timespec at{static_cast<time_t>(deadline / NS_PER_SECOND),
                      static_cast<long>(deadline % NS_PER_SECOND)};
    // A signal (Ctrl+C) cuts the sleep short; the break is acted on later,
    // so the wait simply goes on.
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {}
}

} // namespace host
