// What changed in the virtual screen since the terminal's image was last
// sent: the cells of video memory that differ from the copy of what was
// sent, gathered into few rectangles, since each costs a command.
#pragma once

#include "pc/video_memory.h"

#include <vector>

namespace host {

// A rectangle of the virtual screen in cells (eight pixels, one offset of
// the planes) across and lines down.
struct CellRect {
    int cell = 0;
    int line = 0;
    int cells = 0;
    int lines = 0;
    bool operator==(const CellRect&) const = default;
    long long area() const { return static_cast<long long>(cells) * lines; }
};

// How changes are gathered: the lines compared as one band, and how many
// cells of a union of two rectangles may be unchanged for them to go as one.
// Measured on the seeded demo at 30 updates a second: bands of 4, 8 or 16
// lines came within 2 % of each other; more waste joined slugs whose pixels
// then cost more than the commands saved, less left more commands.
struct ChangeGathering {
    int band_lines = 16;
    long long joined_waste = 256;
};

// The rectangles within `area` of a virtual screen `bytes_per_line` cells
// wide where `now` differs from `sent`: every changed cell in one of them.
std::vector<CellRect> changed_rects(const pc::VideoMemory& now, const pc::VideoMemory& sent,
                                    int bytes_per_line, const CellRect& area,
                                    const ChangeGathering& gathering = {});

// The pixels at the left of the first cell and at the right of the last
// cell of `rect` that are the same in `now` and `sent` on all its lines: a
// change need not start or end at a cell's edge.
struct PixelMargins {
    int left = 0;
    int right = 0;
};
PixelMargins unchanged_margins(const pc::VideoMemory& now, const pc::VideoMemory& sent,
                               int bytes_per_line, const CellRect& rect);

} // namespace host
