#include "host/picture/draw_plan.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

using host::PixelRect;
using host::Size;

bool overlaps(const PixelRect& a, const PixelRect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

pc::FrameInfo frame(int w, int h, int bytes_per_line, std::uint16_t start, int pan) {
    pc::FrameInfo f;
    f.width = w;
    f.height = h;
    f.bytes_per_line = bytes_per_line;
    f.start_address = start;
    f.pel_panning = pan;
    f.palette[1] = {0x12, 0x34, 0x56};
    return f;
}

TEST(WindowDrawPlan, TheMapsOutlinesAndAreaFollowItsPlaceAndNeverReachThePicture) {
    const struct {
        pc::FrameInfo frame;
        Size screen;
        Size output;
        host::MapPlace place;
    } table[] = {
        {frame(320, 200, 80, 80 * 100 + 10, 3), {640, 800}, {1494, 756}, host::MapPlace::Beside},
        {frame(640, 480, 120, 120 * 30 + 20, 5), {960, 540}, {664, 876}, host::MapPlace::Below},
        // A view past the right edge: two pieces, two outlines.
        {frame(640, 480, 120, 120 * 30 + 100, 0), {960, 540}, {664, 876}, host::MapPlace::Below},
    };
    for (const auto& c : table) {
        const host::DrawPlan plan = host::plan_drawing(c.frame, c.screen, true, c.output, {});
        ASSERT_TRUE(plan.map);
        EXPECT_EQ(plan.layout.map_place, c.place);
        EXPECT_EQ(plan.background, host::MapStyle::BACKGROUND);
        EXPECT_EQ(plan.colours[1], 0xFF123456u);
        ASSERT_EQ(plan.outlines.size(), plan.pieces.size());
        EXPECT_FALSE(plan.pieces.empty());
        for (std::size_t i = 0; i < plan.pieces.size(); ++i)
            EXPECT_EQ(plan.outlines[i],
                      host::map_piece_on_window(plan.pieces[i], plan.layout.map, c.screen));
        // The map's area holds the map with its frame and outlines, inside
        // the window, clear of the picture.
        const PixelRect& a = plan.map_area;
        const PixelRect& m = plan.layout.map;
        EXPECT_FALSE(overlaps(a, plan.layout.picture));
        EXPECT_LE(a.x, m.x - 1);
        EXPECT_LE(a.y, m.y - 1);
        EXPECT_GE(a.x + a.w, m.x + m.w + 1);
        EXPECT_GE(a.y + a.h, m.y + m.h + 1);
        EXPECT_GE(a.x, 0);
        EXPECT_GE(a.y, 0);
        EXPECT_LE(a.x + a.w, c.output.w);
        EXPECT_LE(a.y + a.h, c.output.h);
    }
    // The view past the right edge comes in two pieces.
    EXPECT_EQ(host::plan_drawing(table[2].frame, table[2].screen, true, table[2].output, {})
                  .pieces.size(),
              2u);
}

TEST(WindowDrawPlan, WithoutTheMapOrItsScreenOnlyThePictureOnBlack) {
    // Not asked for; and asked for with no virtual screen known.
    for (const auto& [screen, map] : {std::pair{Size{640, 800}, false}, std::pair{Size{}, true}}) {
        const host::DrawPlan plan =
            host::plan_drawing(frame(320, 200, 80, 0, 0), screen, map, {1000, 800}, {});
        EXPECT_FALSE(plan.map);
        EXPECT_EQ(plan.background, 0xFF000000u);
        EXPECT_TRUE(plan.pieces.empty());
        EXPECT_EQ(plan.layout.picture, (PixelRect{20, 40, 960, 720}));
    }
}

} // namespace
