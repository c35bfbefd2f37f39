// A rectangle of pixels: of a frame, of a picture of video memory, or of the
// window that shows them.
#pragma once

namespace host {

struct PixelRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    bool operator==(const PixelRect&) const = default;
};

} // namespace host
