#include "host/picture/rect_joining.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using host::PixelRect;

TEST(RectJoining, NearRectanglesBecomeOneAndFarOnesStay) {
    struct Case {
        const char* what;
        std::vector<PixelRect> in;
        std::vector<PixelRect> out;
    };
    const Case cases[] = {
        {"empty ones dropped", {{0, 0, 0, 5}, {3, 3, 4, 0}}, {}},
        {"overlapping rows of a slug", {{10, 0, 20, 6}, {11, 5, 20, 6}}, {{10, 0, 21, 11}}},
        {"far apart", {{0, 0, 10, 10}, {500, 500, 10, 10}}, {{0, 0, 10, 10}, {500, 500, 10, 10}}},
        {"a join that brings a third within reach",
         {{0, 0, 100, 10}, {0, 30, 100, 10}, {0, 10, 100, 20}},
         {{0, 0, 100, 40}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(host::joined_rects(c.in, 100), c.out);
    }
}

TEST(RectJoining, EveryPixelStaysCoveredAndNoJoinCostsMoreThanAllowed) {
    std::mt19937 random(7);
    constexpr int W = 300;
    constexpr int H = 200;
    for (int round = 0; round < 50; ++round) {
        std::vector<PixelRect> in;
        for (int i = 0; i < 60; ++i) {
            const int x = static_cast<int>(random() % (W - 20));
            const int y = static_cast<int>(random() % (H - 20));
            in.push_back(
                {x, y, 1 + static_cast<int>(random() % 20), 1 + static_cast<int>(random() % 8)});
        }
        const std::vector<PixelRect> out = host::joined_rects(in, 200);
        std::vector<int> before(W * H, 0);
        std::vector<int> after(W * H, 0);
        auto paint = [](std::vector<int>& p, const PixelRect& r) {
            for (int y = r.y; y < r.y + r.h; ++y)
                for (int x = r.x; x < r.x + r.w; ++x) p[static_cast<std::size_t>(y * W + x)] = 1;
        };
        for (const PixelRect& r : in) paint(before, r);
        for (const PixelRect& r : out) paint(after, r);
        long extra = 0;
        for (std::size_t i = 0; i < before.size(); ++i) {
            ASSERT_TRUE(before[i] == 0 || after[i] == 1) << i;
            extra += after[i] - before[i];
        }
        EXPECT_LE(out.size(), in.size());
        // Each join takes in at most 200 pixels that neither rectangle held.
        EXPECT_LE(extra, 200L * static_cast<long>(in.size() - out.size()));
    }
}

} // namespace
