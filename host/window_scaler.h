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
    // A run of target lines, `first` to `first + count - 1`.
    struct Lines {
        int first = 0;
        int count = 0;
        bool operator==(const Lines&) const = default;
    };

    // Writes to `out`, `pitch` pixels from row to row.
    void scale(const std::uint8_t* pixels, Size frame, const ArgbPalette& colours, Size target,
               std::uint32_t* out, int pitch);
    // The same where `out` already shows `shown`, a picture of the same size
    // in the same colours scaled to the same target: only the lines that show
    // a row that differs between the two are written. Returns those lines,
    // in order.
    std::vector<Lines> scale_changes(const std::uint8_t* pixels, const std::uint8_t* shown,
                                     Size frame, const ArgbPalette& colours, Size target,
                                     std::uint32_t* out, int pitch);

private:
    // One source row in 32-bit colour, at the frame's width and laid out at
    // the target width, for the lines that show it.
    struct Expanded {
        int row = -1;
        std::vector<std::uint32_t> source;
        std::vector<std::uint32_t> pixels;
    };
    const Expanded& expanded(const std::uint8_t* pixels, Size frame, const ArgbPalette& colours,
                             int row);
    // The line between rows `a` and `b`, `weight` (of 256) of the way to `b`.
    void blended(const Expanded& a, const Expanded& b, std::uint32_t weight, std::uint32_t* line);
    // Writes the lines for which `wanted(line)` holds, or all of them without
    // `wanted`; returns the runs written.
    template <typename Wanted>
    std::vector<Lines> scale_lines(const std::uint8_t* pixels, Size frame,
                                   const ArgbPalette& colours, Size target, std::uint32_t* out,
                                   int pitch, Wanted wanted);

    Size frame_;
    Size target_;
    ScaleAxis across_;
    ScaleAxis down_;
    // Where every target pixel across shows one source pixel, each the same
    // number of times: that number, and rows are widened by repeating
    // pixels (blended lines are blended at the frame's width first); 0 where
    // some are blended across.
    int repeat_ = 0;
    Expanded cache_[2];
    int next_slot_ = 0;
    std::vector<std::uint32_t> blend_row_;  // a blended line at the frame's width
    std::vector<std::uint32_t> blend_line_; // and at the target's
    std::vector<char> changed_rows_;        // of the frame, against the one shown
};

// The same, once.
void scale_picture(const std::uint8_t* pixels, Size frame, const ArgbPalette& colours, Size target,
                   std::uint32_t* out, int pitch);

} // namespace host
