#include "host/real_clock.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace host {
namespace {

constexpr std::uint64_t NS_PER_SECOND = 1'000'000'000;

} // namespace

std::uint64_t MonotonicTime::now_ns() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * NS_PER_SECOND +
           static_cast<std::uint64_t>(now.tv_nsec);
}

void MonotonicTime::sleep_until_ns(std::uint64_t ns) {
    const timespec at{static_cast<time_t>(ns / NS_PER_SECOND),
                      static_cast<long>(ns % NS_PER_SECOND)};
    // A signal (Ctrl+C) cuts the sleep short; the break is acted on later,
    // so the wait simply goes on.
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {}
}

RealClock::RealClock() : RealClock(monotonic_) {}

RealClock::RealClock(HostTime& host) : host_(host), start_ns_(host.now_ns()) {}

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

std::uint64_t RealClock::host_ticks() {
    return ticks_from_ns(host_.now_ns() - start_ns_);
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
    host_.sleep_until_ns(start_ns_ + ns_from_ticks(ticks + forgiven_ + lag_));
    // A late wake-up counts from the instant waited for.
    last_ = std::max(last_, ticks);
}

} // namespace host
