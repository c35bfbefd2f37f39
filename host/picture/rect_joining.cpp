#include "host/picture/rect_joining.h"

#include <algorithm>

namespace host {

namespace {

long area(const PixelRect& r) {
    return static_cast<long>(r.w) * r.h;
}

PixelRect around(const PixelRect& a, const PixelRect& b) {
    const int x0 = std::min(a.x, b.x);
    const int y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.w, b.x + b.w);
    const int y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

long overlap(const PixelRect& a, const PixelRect& b) {
    const int w = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
    const int h = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
    return w > 0 && h > 0 ? static_cast<long>(w) * h : 0;
}

// Joins are looked for among this many of the last rectangles kept: the
// areas of a frame come row by row, a few to a row.
constexpr std::size_t LOOK_BACK = 16;

} // namespace

std::vector<PixelRect> joined_rects(const std::vector<PixelRect>& rects, long most_extra) {
    std::vector<PixelRect> out;
    out.reserve(rects.size());
    for (const PixelRect& r : rects) {
        if (r.w <= 0 || r.h <= 0) continue;
        PixelRect next = r;
        // A join may make room for another with a rectangle kept before.
        for (bool joined = true; joined;) {
            joined = false;
            const std::size_t from = out.size() > LOOK_BACK ? out.size() - LOOK_BACK : 0;
            for (std::size_t i = out.size(); i-- > from;) {
                const PixelRect both = around(out[i], next);
                const long extra = area(both) - area(out[i]) - area(next) + overlap(out[i], next);
                if (extra > most_extra) continue;
                next = both;
                out.erase(out.begin() + static_cast<std::ptrdiff_t>(i));
                joined = true;
                break;
            }
        }
        out.push_back(next);
    }
    return out;
}

} // namespace host
