#include "host/web/page_clock.h"

#include <emscripten.h>

namespace {

constexpr double TICKS_PER_MS = static_cast<double>(pc::TICKS_PER_SECOND) / 1000.0;

// Emulated time 0 is now, on the page's clock.
EM_JS(void, page_clock_start, (), { Module.vgapanClock.start(); });

// Whether the page's time has reached emulated `ms` already; asked first, as
// a wait that ends at once needs no unwinding into the browser.
EM_JS(int, page_clock_reached, (double ms), { return Module.vgapanClock.reached(ms) ? 1 : 0; });

// Resolves once the page's time has reached emulated `ms`: on a timer, never
// spinning, and not while the page is hidden.
EM_ASYNC_JS(void, page_sleep_until, (double ms), { await Module.vgapanClock.sleepUntil(ms); });

} // namespace

namespace web {

PageClock::PageClock() {
    page_clock_start();
}

void PageClock::wait_until(std::uint64_t ticks) {
    if (ticks <= now_) return;
    const double ms = static_cast<double>(ticks) / TICKS_PER_MS;
    if (!page_clock_reached(ms)) page_sleep_until(ms);
    now_ = ticks;
}

} // namespace web
