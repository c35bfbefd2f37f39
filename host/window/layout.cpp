#include "host/window/layout.h"

#include <algorithm>
#include <cmath>

namespace host {

namespace {

int round_to_int(double v) {
    return static_cast<int>(std::lround(v));
}

// The layout at any scale `s` (integer or not), from the origin. The map is
// as tall as the picture and keeps the pixel shape of the mode, so the
// window outlined on it has the picture's own proportions.
Layout layout_scaled(const Scene& scene, double s) {
    const Size shape = monitor_shape(scene.frame);
    Layout l;
    const int pw = round_to_int(shape.w * s);
    const int ph = round_to_int(shape.h * s);
    if (!scene.map || scene.virtual_screen.w <= 0 || scene.virtual_screen.h <= 0 ||
        scene.frame.h <= 0) {
        l.picture = {0, 0, pw, ph};
        return l;
    }
    const int margin = std::max(2, round_to_int(shape.h * s / 40.0));
    // Map width for a height of ph: vs.w / (vs.h * pixel aspect) * ph, with
    // the pixel aspect shape.h / frame.h.
    const double map_aspect = static_cast<double>(scene.virtual_screen.w) * scene.frame.h /
                              (static_cast<double>(scene.virtual_screen.h) * shape.h);
    const int mw = std::max(1, round_to_int(ph * map_aspect));
    l.picture = {margin, margin, pw, ph};
    l.map = {margin + pw + margin, margin, mw, ph};
    return l;
}

Size extent_of(const Layout& l) {
    if (l.map.w == 0) return {l.picture.x + l.picture.w, l.picture.y + l.picture.h};
    const int margin = l.picture.x;
    return {l.map.x + l.map.w + margin, l.picture.y + l.picture.h + margin};
}

bool fits(const Layout& l, Size area) {
    const Size e = extent_of(l);
    return e.w <= area.w && e.h <= area.h;
}

// The largest fractional scale (below 1) at which the layout fits `area`.
double shrink_to_fit(const Scene& scene, Size area) {
    const Size e = extent_of(layout_scaled(scene, 1.0));
    if (e.w <= 0 || e.h <= 0) return 1.0;
    double s = std::min(static_cast<double>(area.w) / e.w, static_cast<double>(area.h) / e.h);
    // Rounding of the margins can leave the result a pixel too large.
    while (s > 0.01 && !fits(layout_scaled(scene, s), area)) s *= 0.995;
    return s;
}

Layout offset(Layout l, int dx, int dy) {
    l.picture.x += dx;
    l.picture.y += dy;
    if (l.map.w != 0) {
        l.map.x += dx;
        l.map.y += dy;
    }
    return l;
}

} // namespace

Size monitor_shape(Size frame) {
    return {frame.w, frame.w * 3 / 4};
}

Layout layout_at(const Scene& scene, int n) {
    Layout l = layout_scaled(scene, n);
    l.scale = n;
    return l;
}

Size layout_extent(const Layout& layout) {
    return extent_of(layout);
}

int largest_fitting_scale(const Scene& scene, Size area) {
    const Size shape = monitor_shape(scene.frame);
    if (shape.w <= 0 || shape.h <= 0) return 0;
    int n = std::max(1, std::min(area.w / shape.w, area.h / shape.h));
    while (n > 0 && !fits(layout_at(scene, n), area)) --n;
    return n;
}

Size initial_window_size(const Scene& scene, Size usable, std::optional<int> fixed_scale) {
    if (fixed_scale && *fixed_scale > 0) return extent_of(layout_at(scene, *fixed_scale));
    const int n = largest_fitting_scale(scene, usable);
    if (n >= 1) return extent_of(layout_at(scene, n));
    return extent_of(layout_scaled(scene, shrink_to_fit(scene, usable)));
}

Layout place_in_window(const Scene& scene, Size window, std::optional<int> fixed_scale) {
    int n = largest_fitting_scale(scene, window);
    if (fixed_scale && *fixed_scale > 0) n = std::min(n, *fixed_scale);
    Layout l;
    if (n >= 1) {
        l = layout_at(scene, n);
    } else {
        l = layout_scaled(scene, shrink_to_fit(scene, window));
        l.scale = 0;
    }
    const Size e = extent_of(l);
    return offset(l, (window.w - e.w) / 2, (window.h - e.h) / 2);
}

Size prescale_factors(Size frame, Size target) {
    auto factor = [](int from, int to) {
        if (from <= 0 || to <= from) return 1;
        return (to + from - 1) / from;
    };
    return {factor(frame.w, target.w), factor(frame.h, target.h)};
}

} // namespace host
