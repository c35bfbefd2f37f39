// Rectangles of a window to draw again, fewer of them: each rectangle the
// display server is told of costs it (and the request) about as much as
// some hundreds of pixels drawn for nothing.
#pragma once

#include "host/pixels/pixel_rect.h"

#include <vector>

namespace host {

// `rects` (roughly top to bottom, as changed areas come) with those that
// overlap or lie close joined into the rectangle round both, where that
// takes in at most `most_extra` pixels that neither held. Every pixel of
// `rects` stays covered; empty ones are dropped.
std::vector<PixelRect> joined_rects(const std::vector<PixelRect>& rects, long most_extra);

} // namespace host
