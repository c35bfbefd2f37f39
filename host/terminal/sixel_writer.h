// Sixel images of a frame scaled to the picture, written straight from the
// frame's palette indices. Each band of six rows paints its most common
// colour across the whole width in one run, then every other colour only
// where it lies: a picture of a few colours on a plain ground costs a few
// bytes a band, and the scaling is done on the frame's columns, not on the
// picture's pixels.
#pragma once

#include "pc/frame.h"

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// A rectangle of the picture, in pixels: columns [left, right), rows
// [top, bottom).
struct PictureArea {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const PictureArea&) const = default;
};

class SixelWriter {
public:
    // A frame of `frame_width` × `frame_height` shown as a picture of
    // `width` × `height`, each picture pixel the frame pixel under its centre
    // (as scale_frame has it). Worked out again only when a size changes.
    void scale(int frame_width, int frame_height, int width, int height);

    // Appends the DCS image of the picture's columns [left, right) and rows
    // [top, bottom) of `frame`: every pixel painted, the colours it uses
    // defined from the frame's palette.
    void append(const pc::Frame& frame, const PictureArea& area, std::string& out);

private:
    // Picture columns [first, first + count) all show frame column `source`.
    struct Columns {
        int source = 0;
        int first = 0;
        int count = 0;
    };

    void append_band(const std::uint8_t* pixels, std::size_t row_stride, int band_top, int rows);

    int frame_width_ = -1;
    int frame_height_ = -1;
    int width_ = 0;
    int height_ = 0;
    std::vector<Columns> columns_;
    std::vector<Columns> area_columns_; // of the image being written, from its left edge
    int area_width_ = 0;
    std::vector<int> source_rows_;
    std::vector<std::uint8_t> no_pixels_; // the row of colour 0 a frame without pixels shows
    // One band's sixel bits, a row of column runs for each of the 16 colours.
    std::vector<std::uint8_t> bits_;
    std::vector<std::uint8_t> base_; // per column run: the colour the first pass paints it
    std::uint16_t used_ = 0;         // the colours the image paints
    std::string body_;
};

} // namespace host
