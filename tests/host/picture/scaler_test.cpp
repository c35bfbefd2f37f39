#include "host/picture/scaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using host::Size;

host::XrgbPalette grey_palette() {
    host::XrgbPalette p{};
    for (std::uint32_t i = 0; i < 16; ++i) p[i] = 0xFF000000u | (i * 0x111111u);
    return p;
}

std::vector<std::uint8_t> pattern(Size frame) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(frame.w) * frame.h);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint8_t>((i * 7 + i / 5) % 16);
    return pixels;
}

TEST(WindowScaler, WholeFactorsRepeatEachPixel) {
    const Size frame{5, 3};
    const auto pixels = pattern(frame);
    const auto colours = grey_palette();
    const Size target{15, 6}; // 3 across, 2 down
    std::vector<std::uint32_t> out(static_cast<std::size_t>(target.w + 2) * target.h, 0xDEADBEEF);
    host::scale_picture(pixels.data(), frame, colours, target, out.data(), target.w + 2);
    for (int y = 0; y < target.h; ++y) {
        for (int x = 0; x < target.w; ++x)
            EXPECT_EQ(out[static_cast<std::size_t>(y) * (target.w + 2) + x],
                      colours[pixels[static_cast<std::size_t>(y / 2) * frame.w + x / 3]]);
        // Nothing is written past the target's width.
        EXPECT_EQ(out[static_cast<std::size_t>(y) * (target.w + 2) + target.w], 0xDEADBEEF);
    }
}

TEST(WindowScaler, OnlyTheLineBetweenTwoRowsIsBlended) {
    // Two rows shown on five lines: enlarged to six (three each), filtered
    // to five. Each row keeps a solid band; the middle line is half and half.
    const Size frame{1, 2};
    const std::vector<std::uint8_t> pixels{0, 15};
    const auto colours = grey_palette();
    std::vector<std::uint32_t> out(5);
    host::scale_picture(pixels.data(), frame, colours, {1, 5}, out.data(), 1);
    EXPECT_EQ(out[0], colours[0]);
    EXPECT_EQ(out[1], colours[0]);
    EXPECT_EQ(out[2], 0xFF7F7F7Fu);
    EXPECT_EQ(out[3], colours[15]);
    EXPECT_EQ(out[4], colours[15]);
}

TEST(WindowScaler, TheMiddleOfEveryEmulatedPixelIsPure) {
    // What the window tests rely on to undo the scale: at the centre of each
    // emulated pixel's cell the host pixel has that pixel's own colour. That
    // holds from about two host pixels an emulated pixel up; below it some
    // pixels have no pure host pixel at all.
    const struct {
        Size frame, target;
    } table[] = {
        {{320, 200}, {1280, 960}},  // 0Dh at x4: 4.8 lines a row
        {{640, 350}, {1280, 960}},  // 10h at x2: 2.74 lines a row
        {{640, 350}, {1920, 1440}}, // 10h at x3
        {{320, 200}, {1600, 1200}}, // whole factors
        {{640, 480}, {2000, 1500}}, // a resized window
    };
    for (const auto& c : table) {
        for (const bool across : {true, false}) {
            const int source = across ? c.frame.w : c.frame.h;
            const int target = across ? c.target.w : c.target.h;
            const host::ScaleAxis axis = host::scale_axis(source, target);
            ASSERT_EQ(axis.first.size(), static_cast<std::size_t>(target));
            for (int i = 0; i < source; ++i) {
                const auto centre = static_cast<std::size_t>((2 * i + 1) * target / (2 * source));
                EXPECT_EQ(axis.first[centre], i) << source << " -> " << target;
                EXPECT_EQ(axis.weight[centre], 0) << source << " -> " << target << " at " << i;
            }
            for (std::size_t j = 0; j < axis.first.size(); ++j) {
                EXPECT_GE(axis.first[j], 0);
                EXPECT_LT(axis.second[j], source);
            }
        }
    }
}

TEST(WindowScaler, AScalerKeptAcrossFramesShowsEachFramesOwnPixels) {
    const Size frame{4, 4};
    auto pixels = pattern(frame);
    const auto colours = grey_palette();
    host::PictureScaler scaler;
    std::vector<std::uint32_t> reused(8 * 10), fresh(8 * 10);
    scaler.scale(pixels.data(), frame, colours, {8, 10}, reused.data(), 8);
    for (auto& p : pixels) p = static_cast<std::uint8_t>(15 - p);
    scaler.scale(pixels.data(), frame, colours, {8, 10}, reused.data(), 8);
    host::scale_picture(pixels.data(), frame, colours, {8, 10}, fresh.data(), 8);
    EXPECT_EQ(reused, fresh);
}

// Colours with every channel different, so a blend that mixes channels up
// shows.
host::XrgbPalette mixed_palette() {
    std::mt19937 random(3);
    host::XrgbPalette p{};
    for (auto& c : p) c = 0xFF000000u | (random() & 0xFFFFFFu);
    return p;
}

std::uint32_t blend_by_channel(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t ca = (a >> shift) & 0xFF;
        const std::uint32_t cb = (b >> shift) & 0xFF;
        out |= ((ca * (256 - w) + cb * w) >> 8) << shift;
    }
    return out;
}

// The picture as the axes describe it, one target pixel at a time: each
// row blended across, then the two rows blended down.
std::vector<std::uint32_t> reference_picture(const std::vector<std::uint8_t>& pixels, Size frame,
                                             const host::XrgbPalette& colours, Size target) {
    const host::ScaleAxis across = host::scale_axis(frame.w, target.w);
    const host::ScaleAxis down = host::scale_axis(frame.h, target.h);
    auto at = [&](int row, std::size_t x) {
        const std::uint8_t* src = pixels.data() + static_cast<std::size_t>(row) * frame.w;
        const std::uint32_t a = colours[src[across.first[x]]];
        return across.weight[x] == 0
                   ? a
                   : blend_by_channel(a, colours[src[across.second[x]]], across.weight[x]);
    };
    std::vector<std::uint32_t> out(static_cast<std::size_t>(target.w) * target.h);
    for (std::size_t y = 0; y < static_cast<std::size_t>(target.h); ++y)
        for (std::size_t x = 0; x < static_cast<std::size_t>(target.w); ++x) {
            const std::uint32_t a = at(down.first[y], x);
            out[y * target.w + x] =
                down.weight[y] == 0 ? a
                                    : blend_by_channel(a, at(down.second[y], x), down.weight[y]);
        }
    return out;
}

// The target part of a picture written `pitch` pixels apart.
std::vector<std::uint32_t> packed(const std::vector<std::uint32_t>& out, Size target, int pitch) {
    std::vector<std::uint32_t> p;
    for (int y = 0; y < target.h; ++y)
        p.insert(p.end(), out.begin() + static_cast<std::ptrdiff_t>(y) * pitch,
                 out.begin() + static_cast<std::ptrdiff_t>(y) * pitch + target.w);
    return p;
}

const struct {
    Size frame, target;
} SCALES[] = {
    {{320, 200}, {1600, 1200}}, // 0Dh at x5: whole factors both ways
    {{640, 350}, {1280, 960}},  // 10h at x2: whole across, blended down
    {{640, 480}, {1280, 960}},  // 12h at x2
    {{320, 200}, {1280, 960}},  // 0Dh at x4
    {{640, 350}, {1000, 700}},  // a resized window: blended both ways
    {{33, 4}, {231, 10}},       // seven across
    {{3, 2}, {27, 9}},          // nine across
    {{7, 5}, {7, 5}},           // one to one
    {{5, 3}, {47, 13}},
};

TEST(WindowScaler, EveryScaleGivesThePixelsItsAxesDescribe) {
    const auto colours = mixed_palette();
    for (const auto& c : SCALES) {
        const auto pixels = pattern(c.frame);
        const int pitch = c.target.w + 5;
        std::vector<std::uint32_t> out(static_cast<std::size_t>(pitch) * c.target.h, 0xDEADBEEF);
        host::scale_picture(pixels.data(), c.frame, colours, c.target, out.data(), pitch);
        EXPECT_EQ(packed(out, c.target, pitch),
                  reference_picture(pixels, c.frame, colours, c.target))
            << c.frame.w << "x" << c.frame.h << " -> " << c.target.w << "x" << c.target.h;
        for (int y = 0; y < c.target.h; ++y)
            for (int x = c.target.w; x < pitch; ++x)
                ASSERT_EQ(out[static_cast<std::size_t>(y) * pitch + x], 0xDEADBEEF);
    }
}

TEST(WindowScaler, OnlyThePartsOfLinesThatShowChangedPixelsAreRedrawn) {
    const auto colours = mixed_palette();
    for (const auto& c : SCALES) {
        if (c.frame.h < 3) continue;
        const auto before = pattern(c.frame);
        // One row changes, and of it only a run of pixels in the middle
        // (all of it where the row is too narrow for a run).
        const int row = c.frame.h / 2;
        const int from = c.frame.w >= 6 ? c.frame.w / 3 : 0;
        const int to = c.frame.w >= 6 ? c.frame.w / 2 : c.frame.w;
        auto after = before;
        for (int x = from; x < to; ++x) {
            auto& p = after[static_cast<std::size_t>(row) * c.frame.w + x];
            p = static_cast<std::uint8_t>((p + 1 + x % 3) % 16);
        }
        const int pitch = c.target.w + 3;
        host::PictureScaler scaler;
        std::vector<std::uint32_t> out(static_cast<std::size_t>(pitch) * c.target.h);
        scaler.scale(before.data(), c.frame, colours, c.target, out.data(), pitch);
        // The scaler reads nothing back from the window: with the window
        // blank, what it writes shows on its own.
        constexpr std::uint32_t BLANK = 0x00BADBAD;
        std::fill(out.begin(), out.end(), BLANK);
        const auto rects = scaler.scale_changes(after.data(), before.data(), c.frame, colours,
                                                c.target, out.data(), pitch);
        const auto want = reference_picture(after, c.frame, colours, c.target);
        const auto old = reference_picture(before, c.frame, colours, c.target);
        const std::string where = std::to_string(c.target.w) + "x" + std::to_string(c.target.h);
        std::vector<bool> inside(static_cast<std::size_t>(c.target.w) * c.target.h);
        for (std::size_t i = 0; i < rects.size(); ++i) {
            const host::PixelRect& r = rects[i];
            for (std::size_t j = 0; j < i; ++j) {
                const host::PixelRect& o = rects[j];
                EXPECT_LE(o.y, r.y) << where; // top to bottom
                const bool apart = o.x + o.w <= r.x || r.x + r.w <= o.x || o.y + o.h <= r.y;
                EXPECT_TRUE(apart) << where << ": rectangles " << j << " and " << i << " overlap";
            }
            ASSERT_GE(r.x, 0);
            ASSERT_LE(r.x + r.w, c.target.w);
            ASSERT_LE(r.y + r.h, c.target.h);
            for (int y = r.y; y < r.y + r.h; ++y)
                for (int x = r.x; x < r.x + r.w; ++x)
                    inside[static_cast<std::size_t>(y) * c.target.w + x] = true;
        }
        const host::ScaleAxis across = host::scale_axis(c.frame.w, c.target.w);
        const host::ScaleAxis down = host::scale_axis(c.frame.h, c.target.h);
        auto shows = [](const host::ScaleAxis& axis, std::size_t j, int begin, int end) {
            const bool first = axis.first[j] >= begin && axis.first[j] < end;
            const bool second =
                axis.weight[j] != 0 && axis.second[j] >= begin && axis.second[j] < end;
            return first || second;
        };
        // A rectangle may be wider than the run by the pixels of one emulated
        // pixel on each side (whole pixels are widened together).
        const int slack = (c.target.w + c.frame.w - 1) / c.frame.w;
        for (int y = 0; y < c.target.h; ++y) {
            const auto line = static_cast<std::size_t>(y);
            for (int x = 0; x < c.target.w; ++x) {
                const std::size_t i = line * c.target.w + static_cast<std::size_t>(x);
                const std::uint32_t got = out[line * pitch + static_cast<std::size_t>(x)];
                if (want[i] != old[i]) {
                    ASSERT_TRUE(inside[i]) << where << ": changed pixel " << x << "," << y;
                }
                if (inside[i]) {
                    ASSERT_EQ(got, want[i]) << where << " at " << x << "," << y;
                    ASSERT_TRUE(shows(down, line, row, row + 1)) << where << " line " << y;
                    bool near = false;
                    for (int d = -slack; d <= slack && !near; ++d) {
                        const int j = x + d;
                        near = j >= 0 && j < c.target.w &&
                               shows(across, static_cast<std::size_t>(j), from, to);
                    }
                    ASSERT_TRUE(near) << where << ": column " << x << " of line " << y;
                } else {
                    ASSERT_EQ(got, BLANK) << where << ": written outside at " << x << "," << y;
                }
            }
        }
    }
}

TEST(WindowScaler, ChangesInSeveralRowsAndAtTheEdgesAreAllRedrawn) {
    // The frame above kept by the scaler and drawn again in part must give
    // exactly the picture a fresh scaler gives, whatever changes where.
    const auto colours = mixed_palette();
    std::mt19937 random(11);
    for (const auto& c : SCALES) {
        auto pixels = pattern(c.frame);
        const int pitch = c.target.w + 1;
        std::vector<std::uint32_t> out(static_cast<std::size_t>(pitch) * c.target.h);
        host::PictureScaler scaler;
        scaler.scale(pixels.data(), c.frame, colours, c.target, out.data(), pitch);
        for (int step = 0; step < 6; ++step) {
            const auto shown = pixels;
            // The first and last pixel of a row, a single pixel, a whole row.
            const int rows = c.frame.h;
            const auto at = [&](int x, int y) -> std::uint8_t& {
                return pixels[static_cast<std::size_t>(y) * c.frame.w + x];
            };
            at(0, static_cast<int>(random() % rows)) ^= 5;
            at(c.frame.w - 1, static_cast<int>(random() % rows)) ^= 9;
            // Runs apart in one row, drawn apart.
            const int apart = static_cast<int>(random() % rows);
            for (int x = 0; x < c.frame.w; x += 23) at(x, apart) ^= 6;
            at(static_cast<int>(random() % c.frame.w), static_cast<int>(random() % rows)) ^= 3;
            const int whole = static_cast<int>(random() % rows);
            for (int x = 0; x < c.frame.w; ++x)
                at(x, whole) = static_cast<std::uint8_t>(random() % 16);
            scaler.scale_changes(pixels.data(), shown.data(), c.frame, colours, c.target,
                                 out.data(), pitch);
            ASSERT_EQ(packed(out, c.target, pitch),
                      reference_picture(pixels, c.frame, colours, c.target))
                << c.frame.w << "x" << c.frame.h << " -> " << c.target.w << "x" << c.target.h
                << " step " << step;
        }
    }
}

} // namespace
