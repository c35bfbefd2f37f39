// Scan timing of the current mode, derived from the CRT controller, sequencer
// and miscellaneous output registers whenever one of them is written.
#pragma once

#include <cstdint>

namespace pc {

struct ScanTiming {
    std::uint64_t ticks_per_line = 800;
    int total_lines = 449;
    int display_lines = 400; // scan lines with the display enabled
    int retrace_start = 412; // first scan line of vertical retrace
    int retrace_end = 414;   // first scan line after it
    int display_ticks = 640; // ticks of each line with the display enabled
    int visible_width = 320; // pixels per displayed line
    int scan_lines_per_row = 2;
    int visible_height = 200; // rows of pixels

    std::uint64_t frame_ticks() const {
        return ticks_per_line * static_cast<std::uint64_t>(total_lines);
    }
    double refresh_hz() const;
};

} // namespace pc
