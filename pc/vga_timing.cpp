/*
 * Derives the refresh rate from a frame's length in ticks.
 */
#include "pc/vga_timing.h"

#include "pc/clock.h"

namespace pc {

double ScanTiming::refresh_hz() const {
    // Dividing as doubles keeps the rate's fraction.
    return static_cast<double>(TICKS_PER_SECOND) / static_cast<double>(frame_ticks());
}

} // namespace pc
