// The picture scaled on the processor, for hosts whose only renderer is the
// processor anyway: the same result the renderer gives (enlarged by whole
// pixels, then filtered down to the exact size), written straight into the
// window's pixels with as little work per host pixel as possible.
#pragma once

#include "host/picture/map.h"
#include "host/picture/picture_layout.h"

#include <array>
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
    void scale(const std::uint8_t* pixels, Size frame, const XrgbPalette& colours, Size target,
               std::uint32_t* out, int pitch);
    // The same where `out` already shows `shown`, a picture of the same size
    // in the same colours scaled to the same target: only the parts of lines
    // that show pixels differing between the two are written (with their
    // blended neighbours). Returns the rectangles written, top to bottom,
    // none overlapping.
    std::vector<PixelRect> scale_changes(const std::uint8_t* pixels, const std::uint8_t* shown,
                                         Size frame, const XrgbPalette& colours, Size target,
                                         std::uint32_t* out, int pitch);

private:
    // Target columns `begin` to `end - 1`; empty when `begin >= end`.
    struct Span {
        int begin = 0;
        int end = 0;
        bool empty() const { return begin >= end; }
        bool operator==(const Span&) const = default;
    };
    // A few spans of a line, left to right, none touching.
    struct Spans {
        static constexpr int MOST = 8;
        std::array<Span, MOST> at{};
        int count = 0;
        // Adds `s`, which begins no further left than the last span: joined
        // to the last where less than `gap` lies between them (or where
        // there is no room for another).
        void add(Span s, int gap);
        // Both, in order, into `out`.
        static void both(const Spans& a, const Spans& b, Spans& out);
        void assign(const Spans& o);
        bool operator==(const Spans& o) const;
    };

    // One source row in 32-bit colour, at the frame's width and laid out at
    // the target width, for the lines that show it; only `valid` of it is
    // up to date (with the source pixels those columns show).
    struct Expanded {
        int row = -1;
        Span valid;
        std::vector<std::uint32_t> source;
        std::vector<std::uint32_t> pixels;
    };
    void set_sizes(Size frame, Size target);
    // The source pixels that columns `span` show.
    Span source_of(Span span) const;
    // Row `row` made up to date over `span` at least.
    const Expanded& expanded(const std::uint8_t* pixels, const XrgbPalette& colours, int row,
                             Span span);
    // The line between rows `a` and `b`, `weight` (of 256) of the way to
    // `b`, over `span`.
    void blended(const Expanded& a, const Expanded& b, std::uint32_t weight, Span span,
                 std::uint32_t* line);
    // Writes the parts `spans_of(line)` of every target line; returns the
    // rectangles written.
    template <typename SpansOf>
    std::vector<PixelRect> scale_lines(const std::uint8_t* pixels, const XrgbPalette& colours,
                                       std::uint32_t* out, int pitch, SpansOf spans_of);

    Size frame_;
    Size target_;
    ScaleAxis across_;
    ScaleAxis down_;
    // Where every target pixel across shows one source pixel, each the same
    // number of times: that number, and rows are widened by repeating
    // pixels (blended lines are blended at the frame's width first); 0 where
    // some are blended across.
    int repeat_ = 0;
    // For each source pixel across, the target columns that show it (empty
    // where a picture shrunk below its size shows none).
    std::vector<Span> columns_of_;
    Expanded cache_[2];
    int last_used_ = 0;                     // of cache_
    std::vector<std::uint32_t> blend_row_;  // a blended line at the frame's width
    std::vector<std::uint32_t> blend_line_; // and at the target's
    std::vector<Spans> changed_;            // of each row of the frame, against the one shown
    Spans both_;                            // of the two rows a blended line shows
};

// The same, once.
void scale_picture(const std::uint8_t* pixels, Size frame, const XrgbPalette& colours, Size target,
                   std::uint32_t* out, int pitch);

} // namespace host
