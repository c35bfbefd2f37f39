// Where the window puts the picture (and the virtual-screen map): the shape a
// mode has on a 4:3 monitor, the integer scale, the letterbox. Pure
// arithmetic, no SDL, so every rule here is tested on its own.
#pragma once

#include "host/pixels/pixel_rect.h"

#include <optional>

namespace host {

struct Size {
    int w = 0;
    int h = 0;
    bool operator==(const Size&) const = default;
};

// The picture of a `frame` sized mode as a VGA monitor shows it: every
// graphics mode fills the 4:3 screen, so 320 x 200 is shown at 320 x 240
// proportions, 640 x 350 at 640 x 480, and 640 x 480 with square pixels.
Size monitor_shape(Size frame);

// What the window shows: the visible picture, and optionally the map of the
// whole virtual screen beside or below it.
struct Scene {
    Size frame;          // the mode's visible pixels
    Size virtual_screen; // pixels of the whole virtual screen (for the map)
    bool map = false;
};

// Where the map goes: right of the picture and as tall as it, or under it
// and as wide as it.
enum class MapPlace { Beside, Below };

struct Layout {
    PixelRect picture;
    PixelRect map; // empty without the map
    MapPlace map_place = MapPlace::Beside;
    int scale = 0; // the integer factor of the picture, 0 when it had to be fractional
};

// The layout at integer scale `n` with the map at `place`, with its top-left
// corner at the origin, and the size of the window it needs.
Layout layout_at(const Scene& scene, int n, MapPlace place = MapPlace::Beside);
Size layout_extent(const Layout& layout);

// The largest integer scale whose layout fits in `area`, with the map where
// it allows the larger (beside where both allow the same); 0 if even 1 fits
// neither way.
int largest_fitting_scale(const Scene& scene, Size area);

// The size of the window to open on a screen whose usable area is `usable`:
// at `fixed_scale` if one is given, else at the largest integer scale that
// fits (scale 1 shrunk to fit when not even that does). The map goes where
// the usable area allows the larger scale.
Size initial_window_size(const Scene& scene, Size usable, std::optional<int> fixed_scale);

// The layout in a window of `window` pixels: the largest integer scale that
// fits (no larger than `fixed_scale` when one is given), centred, the rest
// left as border; when not even scale 1 fits, the layout shrunk to fit,
// still in shape. The map goes beside or below, whichever gives the larger
// picture.
Layout place_in_window(const Scene& scene, Size window, std::optional<int> fixed_scale);

// Integer factors by which to enlarge a `frame` (nearest neighbour) before it
// is filtered down to `target`: the smallest at least as large as `target`.
// Where the target is an exact multiple this is the whole scaling and the
// picture shows pure integer pixels; elsewhere only the one host line at a
// boundary between two pixels is blended, which does not shimmer when the
// picture scrolls, as plain nearest-neighbour stretching would.
Size prescale_factors(Size frame, Size target);

} // namespace host
