#include "host/picture/frame_changes.h"

#include "host/picture/scaler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using host::PixelRect;
using host::Size;

std::vector<std::uint8_t> blank(Size s) {
    return std::vector<std::uint8_t>(static_cast<std::size_t>(s.w) * s.h, 0);
}

void set(std::vector<std::uint8_t>& p, Size s, int x, int y) {
    p[static_cast<std::size_t>(y) * s.w + x] = 9;
}

TEST(FrameChanges, RunsOfChangedPixelsBecomeRectangles) {
    const Size frame{61, 4}; // not a multiple of eight: the row's tail too
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> changed; // x, y
        std::vector<PixelRect> areas;
    };
    const Case cases[] = {
        {"nothing", {}, {}},
        {"one pixel", {{5, 1}}, {{5, 1, 1, 1}}},
        {"the last pixel of a row", {{60, 3}}, {{60, 3, 1, 1}}},
        {"15 apart: one run", {{2, 0}, {18, 0}}, {{2, 0, 17, 1}}},
        {"16 apart: two", {{2, 0}, {19, 0}}, {{2, 0, 1, 1}, {19, 0, 1, 1}}},
        {"the same run in rows in a row: one rectangle",
         {{7, 1}, {9, 1}, {7, 2}, {9, 2}},
         {{7, 1, 3, 2}}},
        {"other runs a row further down: a rectangle of their own",
         {{7, 1}, {8, 2}},
         {{7, 1, 1, 1}, {8, 2, 1, 1}}},
        {"two runs kept together over two rows",
         {{0, 0}, {40, 0}, {0, 1}, {40, 1}},
         {{0, 0, 1, 2}, {40, 0, 1, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = blank(frame);
        auto now = before;
        for (const auto& [x, y] : c.changed) set(now, frame, x, y);
        EXPECT_EQ(host::changed_areas(now.data(), before.data(), frame), c.areas);
    }
}

TEST(FrameChanges, ARowWithManyRunsJoinsThoseBeyondTheEighth) {
    const Size frame{320, 1};
    const auto before = blank(frame);
    auto now = before;
    for (int x = 0; x < 320; x += 20) set(now, frame, x, 0); // sixteen runs
    const auto areas = host::changed_areas(now.data(), before.data(), frame);
    ASSERT_EQ(areas.size(), 8u);
    EXPECT_EQ(areas[6], (PixelRect{120, 0, 1, 1}));
    EXPECT_EQ(areas[7], (PixelRect{140, 0, 301 - 140, 1}));
}

TEST(FrameChanges, EveryChangedPixelIsInExactlyOneArea) {
    std::mt19937 random(11);
    for (const Size frame : {Size{320, 200}, Size{13, 7}, Size{640, 3}}) {
        for (int round = 0; round < 20; ++round) {
            auto before = blank(frame);
            for (auto& p : before) p = static_cast<std::uint8_t>(random() % 16);
            auto now = before;
            const int changes = static_cast<int>(random() % 300);
            for (int i = 0; i < changes; ++i) {
                // Clusters of a few pixels, as slugs and lines make them.
                const int x = static_cast<int>(random() % static_cast<unsigned>(frame.w));
                const int y = static_cast<int>(random() % static_cast<unsigned>(frame.h));
                for (int k = 0; k < 3 && x + k < frame.w; ++k)
                    now[static_cast<std::size_t>(y) * frame.w + x + k] ^= 1;
            }
            std::vector<int> covered(now.size(), 0);
            int last_y = 0;
            for (const PixelRect& a : host::changed_areas(now.data(), before.data(), frame)) {
                EXPECT_GE(a.y, last_y); // top to bottom
                last_y = a.y;
                ASSERT_TRUE(a.x >= 0 && a.y >= 0 && a.w > 0 && a.h > 0 && a.x + a.w <= frame.w &&
                            a.y + a.h <= frame.h);
                for (int y = a.y; y < a.y + a.h; ++y)
                    for (int x = a.x; x < a.x + a.w; ++x)
                        ++covered[static_cast<std::size_t>(y) * frame.w + x];
            }
            for (std::size_t i = 0; i < now.size(); ++i) {
                EXPECT_LE(covered[i], 1) << i;
                if (now[i] != before[i]) {
                    EXPECT_EQ(covered[i], 1) << i;
                }
            }
        }
    }
}

// The target pixels whose sample, by the processor's scaler, touches source
// pixels first to end - 1 along one axis.
std::vector<int> touching(const host::ScaleAxis& axis, int first, int end, bool filtered) {
    std::vector<int> out;
    for (std::size_t j = 0; j < axis.first.size(); ++j) {
        const bool a = axis.first[j] >= first && axis.first[j] < end;
        const bool b =
            filtered && axis.weight[j] != 0 && axis.second[j] >= first && axis.second[j] < end;
        if (a || b) out.push_back(static_cast<int>(j));
    }
    return out;
}

TEST(FrameChanges, TheScaledAreaHoldsEveryPixelThatShowsTheArea) {
    // Against the processor's own sampling (which the server's matches):
    // enlarging by whole pixels, shrinking, and filtering either way.
    struct Case {
        Size from, to;
        bool filtered;
    };
    const Case cases[] = {
        {{320, 200}, {1600, 1200}, false}, {{640, 480}, {1280, 960}, false},
        {{320, 800}, {320, 720}, true},    {{640, 1050}, {1280, 960}, true},
        {{640, 800}, {226, 283}, true},    {{960, 540}, {1529, 504}, true},
    };
    std::mt19937 random(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from.w) + "x" + std::to_string(c.from.h) + " to " +
                     std::to_string(c.to.w) + "x" + std::to_string(c.to.h));
        const host::ScaleAxis across = host::scale_axis(c.from.w, c.to.w);
        const host::ScaleAxis down = host::scale_axis(c.from.h, c.to.h);
        for (int round = 0; round < 50; ++round) {
            const int x = static_cast<int>(random() % static_cast<unsigned>(c.from.w));
            const int y = static_cast<int>(random() % static_cast<unsigned>(c.from.h));
            const int w = 1 + static_cast<int>(random() % static_cast<unsigned>(c.from.w - x));
            const int h = 1 + static_cast<int>(random() % 4u) % (c.from.h - y);
            const PixelRect area{x, y, w, h};
            const PixelRect s = host::scaled_area(area, c.from, c.to, c.filtered);
            for (const int j : touching(across, x, x + w, c.filtered)) {
                EXPECT_GE(j, s.x);
                EXPECT_LT(j, s.x + s.w);
            }
            for (const int j : touching(down, y, y + h, c.filtered)) {
                EXPECT_GE(j, s.y);
                EXPECT_LT(j, s.y + s.h);
            }
            // And not much more than that: a pixel to spare on each side.
            const auto n = static_cast<int>(touching(across, x, x + w, c.filtered).size());
            EXPECT_LE(s.w, n + 4);
            EXPECT_GE(s.x, 0);
            EXPECT_LE(s.x + s.w, c.to.w);
        }
    }
}

} // namespace
