#include "host/picture/picture_layout.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using host::Layout;
using host::PixelRect;
using host::Scene;
using host::Size;

constexpr Size MODE_0D{320, 200};
constexpr Size MODE_10{640, 350};
constexpr Size MODE_12{640, 480};

Scene picture_only(Size frame) {
    return {frame, {}, false};
}

TEST(WindowLayout, EveryModeFillsTheFourByThreeScreen) {
    EXPECT_EQ(host::monitor_shape(MODE_0D), (Size{320, 240}));
    EXPECT_EQ(host::monitor_shape(MODE_10), (Size{640, 480}));
    EXPECT_EQ(host::monitor_shape(MODE_12), (Size{640, 480}));
}

TEST(WindowLayout, OpensAtTheLargestIntegerScaleThatFitsTheScreen) {
    const struct {
        Size frame;
        Size usable;
        Size window;
    } table[] = {
        {MODE_0D, {1600, 1200}, {1600, 1200}}, // x5
        {MODE_10, {1600, 1200}, {1280, 960}},  // x2
        {MODE_12, {1600, 1200}, {1280, 960}},
        {MODE_0D, {1920, 1050}, {1280, 960}}, // a 1080p desktop less its panel
        {MODE_12, {1920, 1050}, {1280, 960}},
        {MODE_0D, {1279, 959}, {960, 720}},
        {MODE_12, {800, 600}, {640, 480}},
    };
    for (const auto& c : table) {
        EXPECT_EQ(host::initial_window_size(picture_only(c.frame), c.usable, std::nullopt),
                  c.window)
            << c.frame.w << "x" << c.frame.h << " on " << c.usable.w << "x" << c.usable.h;
    }
}

TEST(WindowLayout, AFixedScaleIsTakenAsGivenAtOpening) {
    EXPECT_EQ(host::initial_window_size(picture_only(MODE_0D), {1600, 1200}, 2), (Size{640, 480}));
    // Even when the screen is smaller: the user asked for it.
    EXPECT_EQ(host::initial_window_size(picture_only(MODE_12), {800, 600}, 3), (Size{1920, 1440}));
}

TEST(WindowLayout, AScreenTooSmallForScaleOneGetsTheShapeShrunkToFit) {
    const Size w = host::initial_window_size(picture_only(MODE_12), {600, 400}, std::nullopt);
    EXPECT_LE(w.w, 600);
    EXPECT_LE(w.h, 400);
    EXPECT_GE(w.h, 398);
    EXPECT_NEAR(static_cast<double>(w.w) / w.h, 4.0 / 3.0, 0.01);
}

TEST(WindowLayout, AResizedWindowShowsTheLargestIntegerScaleCentred) {
    const Layout l = host::place_in_window(picture_only(MODE_12), {1000, 1000}, std::nullopt);
    EXPECT_EQ(l.scale, 1);
    EXPECT_EQ(l.picture, (PixelRect{180, 260, 640, 480}));

    const Layout big = host::place_in_window(picture_only(MODE_0D), {2000, 1000}, std::nullopt);
    EXPECT_EQ(big.scale, 4);
    EXPECT_EQ(big.picture, (PixelRect{360, 20, 1280, 960}));

    // A fixed scale is kept in a larger window, and given up only when the
    // window is too small for it.
    EXPECT_EQ(host::place_in_window(picture_only(MODE_0D), {2000, 1000}, 2).picture,
              (PixelRect{680, 260, 640, 480}));
    EXPECT_EQ(host::place_in_window(picture_only(MODE_0D), {700, 500}, 3).scale, 2);
}

TEST(WindowLayout, AWindowSmallerThanScaleOneKeepsTheShape) {
    for (const Size window : {Size{300, 500}, Size{500, 200}, Size{639, 479}}) {
        const Layout l = host::place_in_window(picture_only(MODE_10), window, std::nullopt);
        EXPECT_EQ(l.scale, 0);
        EXPECT_NEAR(static_cast<double>(l.picture.w) / l.picture.h, 4.0 / 3.0, 0.02);
        EXPECT_GE(l.picture.x, 0);
        EXPECT_GE(l.picture.y, 0);
        EXPECT_LE(l.picture.x + l.picture.w, window.w);
        EXPECT_LE(l.picture.y + l.picture.h, window.h);
        // Letterboxed: touching two opposite edges.
        EXPECT_TRUE(l.picture.w >= window.w - 1 || l.picture.h >= window.h - 1);
    }
}

TEST(WindowLayout, TheMapStandsBesideThePictureInTheModesPixelShape) {
    // 0Dh: 640 x 800 virtual pixels, each 1.2 times as tall as wide.
    const Scene scene{MODE_0D, {640, 800}, true};
    const Layout l = host::layout_at(scene, 3);
    EXPECT_EQ(l.picture, (PixelRect{18, 18, 960, 720}));
    EXPECT_EQ(l.map, (PixelRect{18 + 960 + 18, 18, 480, 720}));
    EXPECT_EQ(host::layout_extent(l), (Size{1494, 756}));
    EXPECT_EQ(host::largest_fitting_scale(scene, {1600, 1200}), 3);

    // 12h: 960 x 540 square pixels: the map is as wide as 16:9.
    const Layout l12 = host::layout_at({MODE_12, {960, 540}, true}, 1);
    EXPECT_EQ(l12.map.h, 480);
    EXPECT_EQ(l12.map.w, 853);

    // Placed in a window, picture and map move together and stay inside it.
    const Layout placed = host::place_in_window(scene, {1600, 1200}, std::nullopt);
    EXPECT_EQ(placed.scale, 3);
    EXPECT_EQ(placed.map.x - placed.picture.x, l.map.x - l.picture.x);
    EXPECT_EQ(placed.picture.x, (1600 - 1494) / 2 + 18);
}

TEST(WindowLayout, TheMapGoesBelowWhereThatGivesTheLargerScale) {
    // 12h with its 960 x 540 map on a 1280 x 1024 screen: beside the picture
    // (1529 wide) not even 1x fits; below it (a 640 x 360 map) 1x does.
    const Scene s12{MODE_12, {960, 540}, true};
    EXPECT_EQ(host::largest_fitting_scale(s12, {1280, 1024}), 1);
    EXPECT_EQ(host::initial_window_size(s12, {1280, 1024}, std::nullopt), (Size{664, 876}));
    const Layout below = host::place_in_window(s12, {664, 876}, std::nullopt);
    EXPECT_EQ(below.scale, 1);
    EXPECT_EQ(below.map_place, host::MapPlace::Below);
    EXPECT_EQ(below.picture, (PixelRect{12, 12, 640, 480}));
    EXPECT_EQ(below.map, (PixelRect{12, 12 + 480 + 12, 640, 360}));
    // A fixed scale keeps the place the screen is best served by.
    EXPECT_EQ(host::initial_window_size(s12, {1280, 1024}, 2), (Size{1328, 1752}));

    // Where both places give the same scale the map stays beside; where
    // beside gives more (0Dh's tall map), it is beside.
    const struct {
        Scene scene;
        Size area;
        int scale;
        host::MapPlace place;
    } table[] = {
        {s12, {1600, 1200}, 1, host::MapPlace::Beside},
        {s12, {1280, 1024}, 1, host::MapPlace::Below},
        {s12, {1400, 2000}, 2, host::MapPlace::Below},
        {{MODE_0D, {640, 800}, true}, {1600, 1200}, 3, host::MapPlace::Beside},
        {{MODE_0D, {640, 800}, true}, {400, 800}, 1, host::MapPlace::Below},
    };
    for (const auto& c : table) {
        const Layout l = host::place_in_window(c.scene, c.area, std::nullopt);
        EXPECT_EQ(l.scale, c.scale) << c.area.w << "x" << c.area.h;
        EXPECT_EQ(l.map_place, c.place) << c.area.w << "x" << c.area.h;
        const Size e = host::layout_extent(host::layout_at(c.scene, l.scale, l.map_place));
        EXPECT_LE(e.w, c.area.w);
        EXPECT_LE(e.h, c.area.h);
    }
}

TEST(WindowLayout, PrescaleIsTheSmallestWholeFactorAtLeastTheTarget) {
    EXPECT_EQ(host::prescale_factors(MODE_0D, {1280, 960}), (Size{4, 5}));
    EXPECT_EQ(host::prescale_factors(MODE_0D, {1600, 1200}), (Size{5, 6}));
    EXPECT_EQ(host::prescale_factors(MODE_10, {1280, 960}), (Size{2, 3}));
    EXPECT_EQ(host::prescale_factors(MODE_12, {1280, 960}), (Size{2, 2}));
    EXPECT_EQ(host::prescale_factors(MODE_12, {320, 240}), (Size{1, 1}));
}

} // namespace
