#include "host/picture/picture_layout.h"

#include <algorithm>
#include <cmath>

namespace host {

namespace {

int round_to_int(double v) {
    return static_cast<int>(std::lround(v));
}

bool has_map(const Scene& scene) {
    return scene.map && scene.virtual_screen.w > 0 && scene.virtual_screen.h > 0 &&
           scene.frame.h > 0;
}

// The layout at any scale `s` (integer or not), from the origin. Beside the
// picture the map is as tall as it, below it as wide; either way it keeps the
// pixel shape of the mode, so the window outlined on it has the picture's
// own proportions.
Layout layout_scaled(const Scene& scene, double s, MapPlace place) {
    const Size shape = monitor_shape(scene.frame);
    Layout l;
    const int pw = round_to_int(shape.w * s);
    const int ph = round_to_int(shape.h * s);
    if (!has_map(scene)) {
        l.picture = {0, 0, pw, ph};
        return l;
    }
    const int margin = std::max(2, round_to_int(shape.h * s / 40.0));
    // The map's width over its height: vs.w / (vs.h * pixel aspect), with
    // the pixel aspect shape.h / frame.h.
    const double map_aspect = static_cast<double>(scene.virtual_screen.w) * scene.frame.h /
                              (static_cast<double>(scene.virtual_screen.h) * shape.h);
    l.picture = {margin, margin, pw, ph};
    l.map_place = place;
    if (place == MapPlace::Beside)
        l.map = {margin + pw + margin, margin, std::max(1, round_to_int(ph * map_aspect)), ph};
    else
        l.map = {margin, margin + ph + margin, pw, std::max(1, round_to_int(pw / map_aspect))};
    return l;
}

Size extent_of(const Layout& l) {
    if (l.map.w == 0) return {l.picture.x + l.picture.w, l.picture.y + l.picture.h};
    const int margin = l.picture.x;
    return {l.map.x + l.map.w + margin, l.map.y + l.map.h + margin};
}

bool fits(const Layout& l, Size area) {
    const Size e = extent_of(l);
    return e.w <= area.w && e.h <= area.h;
}

int largest_scale_with(const Scene& scene, Size area, MapPlace place) {
    const Size shape = monitor_shape(scene.frame);
    if (shape.w <= 0 || shape.h <= 0) return 0;
    int n = std::max(1, std::min(area.w / shape.w, area.h / shape.h));
    while (n > 0 && !fits(layout_scaled(scene, n, place), area)) --n;
    return n;
}

// The largest fractional scale (below 1) at which the layout fits `area`.
double shrink_to_fit(const Scene& scene, Size area, MapPlace place) {
    const Size e = extent_of(layout_scaled(scene, 1.0, place));
    if (e.w <= 0 || e.h <= 0) return 1.0;
    double s = std::min(static_cast<double>(area.w) / e.w, static_cast<double>(area.h) / e.h);
    // Rounding of the margins can leave the result a pixel too large.
    while (s > 0.01 && !fits(layout_scaled(scene, s, place), area)) s *= 0.995;
    return s;
}

// The best layout in `area`: the largest integer scale, no larger than
// `most` when that is positive, the map where it allows the larger one;
// shrunk below 1 when neither place fits at 1.
Layout best_layout(const Scene& scene, Size area, int most) {
    auto capped = [&](int n) { return most > 0 ? std::min(n, most) : n; };
    const int beside = capped(largest_scale_with(scene, area, MapPlace::Beside));
    const int below = has_map(scene) ? capped(largest_scale_with(scene, area, MapPlace::Below)) : 0;
    if (beside >= 1 || below >= 1) {
        const MapPlace place = below > beside ? MapPlace::Below : MapPlace::Beside;
        return layout_at(scene, std::max(beside, below), place);
    }
    MapPlace place = MapPlace::Beside;
    double s = shrink_to_fit(scene, area, MapPlace::Beside);
    if (has_map(scene)) {
        const double s_below = shrink_to_fit(scene, area, MapPlace::Below);
        if (s_below > s) {
            s = s_below;
            place = MapPlace::Below;
        }
    }
    Layout l = layout_scaled(scene, s, place);
    l.scale = 0;
    return l;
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

Layout layout_at(const Scene& scene, int n, MapPlace place) {
    Layout l = layout_scaled(scene, n, place);
    l.scale = n;
    return l;
}

Size layout_extent(const Layout& layout) {
    return extent_of(layout);
}

int largest_fitting_scale(const Scene& scene, Size area) {
    return best_layout(scene, area, 0).scale;
}

Size initial_window_size(const Scene& scene, Size usable, std::optional<int> fixed_scale) {
    const Layout best = best_layout(scene, usable, 0);
    if (fixed_scale && *fixed_scale > 0)
        return extent_of(layout_at(scene, *fixed_scale, best.map_place));
    return extent_of(best);
}

Layout place_in_window(const Scene& scene, Size window, std::optional<int> fixed_scale) {
    const Layout l = best_layout(scene, window, fixed_scale ? *fixed_scale : 0);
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
