// What differs between two frames of one size, and where that shows in a
// picture scaled from them: what a drawing that sends only changes sends.
#pragma once

#include "host/picture/picture_layout.h"

#include <cstdint>
#include <vector>

namespace host {

// The rectangles of a `frame` sized picture of palette indices where `now`
// differs from `before`: in each row the runs of changed pixels (runs fewer
// than 16 pixels apart joined, at most eight a row), rows in a row with the
// same runs taken together. Top to bottom, none overlapping.
std::vector<PixelRect> changed_areas(const std::uint8_t* now, const std::uint8_t* before,
                                     Size frame);

// The pixels of a `to` sized picture that show `area` of a `from` sized one
// scaled to it, sampled at their centres: by nearest neighbour, or where
// `filtered`, linearly between the two nearest (so their neighbours too).
// A pixel to spare on each side, for the rounding of whoever scales.
PixelRect scaled_area(const PixelRect& area, Size from, Size to, bool filtered);

} // namespace host
