// The picture scaled on the processor, for hosts whose only renderer is the
// processor anyway: the same result the renderer gives (enlarged by whole
// pixels, then filtered down to the exact size), written straight into the
// window's pixels with as little work per host pixel as possible.
#pragma once

#include "host/window_layout.h"
#include "host/window_map.h"

#include <cstdint>
#include <vector>

namespace host {

// For each target coordinate along one axis: the source pixel it shows and,
// where it falls on the boundary between two, the next one and its weight.
struct ScaleAxis {
    std::vector<int> first;
    std::vector<int> second;
    std::vector<std::uint16_t> weight; // of `second`, 0 to 256; 0 on pure pixels
};

// `source` pixels shown on `target` pixels: enlarged by the smallest whole
// factor at least the target (see prescale_factors), then filtered linearly
// down to it, sampling each target pixel at its centre.
ScaleAxis scale_axis(int source, int target);

// Scales a `frame` sized picture of palette indices to `target` pixels of
// 32-bit colour. Keeps what depends only on the two sizes from one frame to
// the next.
class PictureScaler {
public:
    // Writes to `out`, `pitch` pixels from row to row.
    void scale(const std::uint8_t* pixels, Size frame, const ArgbPalette& colours, Size target,
               std::uint32_t* out, int pitch);

private:
    // One source row laid out at the target width, for the rows below it
    // that show it again.
    struct Expanded {
        int row = -1;
        std::vector<std::uint32_t> pixels;
    };
    const std::uint32_t* expanded(const std::uint8_t* pixels, Size frame,
                                  const ArgbPalette& colours, int row);

    Size frame_;
    Size target_;
    ScaleAxis across_;
    ScaleAxis down_;
    Expanded cache_[2];
    int next_slot_ = 0;
};

// The same, once.
void scale_picture(const std::uint8_t* pixels, Size frame, const ArgbPalette& colours, Size target,
                   std::uint32_t* out, int pitch);

} // namespace host
