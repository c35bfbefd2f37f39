#include "host/real_clock.h"

#include <algorithm>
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

std::uint64_t RealClock::host_ticks() const {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return ticks_from_ns(to_ns(now) - to_ns(start_));
}

std::uint64_t RealClock::now_ticks() {
    const std::uint64_t emulated = host_ticks() - forgiven_ - lag_;
    if (emulated > last_ + MAX_STEP_TICKS) {
        lag_ += emulated - (last_ + MAX_STEP_TICKS);
        if (lag_ > MAX_LAG_TICKS) {
            forgiven_ += lag_ - MAX_LAG_TICKS;
            lag_ = MAX_LAG_TICKS;
        }
        last_ += MAX_STEP_TICKS;
    } else if (emulated > last_) {
        last_ = emulated;
    }
    return last_;
}

void RealClock::wait_until(std::uint64_t ticks) {
    if (ticks <= last_) return;
    // Making up lag: the instant waited for comes early by up to half the wait.
    const std::uint64_t now = now_ticks();
    if (ticks > now) lag_ -= std::min(lag_, (ticks - now) / 2);
    const std::uint64_t deadline = to_ns(start_) + ns_from_ticks(ticks + forgiven_ + lag_);
    const timespec at{static_cast<time_t>(deadline / NS_PER_SECOND),
                      static_cast<long>(deadline % NS_PER_SECOND)};
    // A signal (Ctrl+C) cuts the sleep short; the break is acted on later,
    // so the wait simply goes on.
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {}
    // A late wake-up counts from the instant waited for.
    last_ = std::max(last_, ticks);
}

} // namespace host
