// Emulated time on the page. It moves only when the machine waits, as a
// virtual clock does, so a run gives the same frames as a headless one; but
// each wait lasts until the page's own time (performance.now()) has caught
// up with it, so the demo runs at the emulated refresh rate. Time the page
// could not keep up with (a hidden or frozen tab, a long stall) is dropped,
// not made up for in a rush of frames.
#pragma once

#include "pc/clock.h"

#include <cstdint>

namespace web {

class PageClock final : public pc::Clock {
public:
    PageClock();
    std::uint64_t now_ticks() override { return now_; }
    void wait_until(std::uint64_t ticks) override;
    bool is_real_time() const override { return false; }

private:
    std::uint64_t now_ = 0;
};

} // namespace web
