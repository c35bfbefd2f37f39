// The lines of the virtual screen whose video memory changed since they were
// last looked at, and which bytes of each: what a picture of video memory
// converts and sends again.
#pragma once

#include "host/picture/picture_layout.h"
#include "host/pixels/frame_pixels.h"
#include "pc/video_memory.h"

#include <cstdint>
#include <vector>

namespace host {

struct LineChange {
    int row = 0;
    int first = 0; // the bytes of the line that changed: first to end - 1
    int end = 0;
    bool operator==(const LineChange&) const = default;
};

class MemoryLines {
public:
    // The lines of `screen`, laid out at `bytes_per_line` from offset 0 (a
    // line past the end of the plane goes on at its start), that differ from
    // the last update's, top to bottom. Where `whole`, or where the layout
    // differs from the last update's, every line counts as changed.
    const std::vector<LineChange>& update(const pc::VideoMemory& memory, int bytes_per_line,
                                          Size screen, bool whole);
    // Line `row` as the last update saw it: bytes() cells, one a byte.
    const std::uint32_t* line(int row) const {
        return cells_.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(bytes_);
    }
    int bytes() const { return bytes_; }

private:
    Size screen_;
    int bytes_per_line_ = 0;
    int bytes_ = 0;
    std::vector<std::uint32_t> cells_;
    std::vector<LineChange> changed_;
};

// `changes` as rectangles of virtual-screen pixels: lines in a row taken
// together, as wide as all their changes.
std::vector<PixelRect> changed_bands(const std::vector<LineChange>& changes);

// The changed bytes of `changes`, as `lines` saw them last, as 32-bit pixels
// in their places in `out` (a picture of the virtual screen, `pitch` pixels
// from one row to the next).
void convert_changes(const MemoryLines& lines, const std::vector<LineChange>& changes,
                     const XrgbPalette& colours, std::uint32_t* out, std::ptrdiff_t pitch);

} // namespace host
