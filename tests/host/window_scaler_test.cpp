#include "host/window_scaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using host::Size;

host::ArgbPalette grey_palette() {
    host::ArgbPalette p{};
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
host::ArgbPalette mixed_palette() {
    std::mt19937 random(3);
    host::ArgbPalette p{};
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
                                             const host::ArgbPalette& colours, Size target) {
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

TEST(WindowScaler, OnlyTheLinesOfChangedRowsAreRedrawn) {
    const auto colours = mixed_palette();
    for (const auto& c : SCALES) {
        if (c.frame.h < 3) continue;
        const auto before = pattern(c.frame);
        auto after = before;
        const int row = c.frame.h / 2; // one row changes
        for (int x = 0; x < c.frame.w; ++x) {
            auto& p = after[static_cast<std::size_t>(row) * c.frame.w + x];
            p = static_cast<std::uint8_t>((p + 1 + x % 3) % 16);
        }
        const int pitch = c.target.w + 3;
        std::vector<std::uint32_t> out(static_cast<std::size_t>(pitch) * c.target.h);
        host::PictureScaler scaler;
        scaler.scale(before.data(), c.frame, colours, c.target, out.data(), pitch);
        const auto lines = scaler.scale_changes(after.data(), before.data(), c.frame, colours,
                                                c.target, out.data(), pitch);
        const auto want = reference_picture(after, c.frame, colours, c.target);
        EXPECT_EQ(packed(out, c.target, pitch), want) << c.target.w << "x" << c.target.h;
        // Every line that looks different is among those written, and no
        // line that shows only unchanged rows is.
        const auto old = reference_picture(before, c.frame, colours, c.target);
        std::vector<bool> written(static_cast<std::size_t>(c.target.h));
        int last_end = -1;
        for (const auto& run : lines) {
            EXPECT_GT(run.first, last_end);
            last_end = run.first + run.count - 1;
            for (int y = run.first; y <= last_end; ++y) written[static_cast<std::size_t>(y)] = true;
        }
        const host::ScaleAxis down = host::scale_axis(c.frame.h, c.target.h);
        for (std::size_t y = 0; y < written.size(); ++y) {
            const auto w = static_cast<std::ptrdiff_t>(c.target.w);
            const bool differs = !std::equal(want.begin() + static_cast<std::ptrdiff_t>(y) * w,
                                             want.begin() + static_cast<std::ptrdiff_t>(y + 1) * w,
                                             old.begin() + static_cast<std::ptrdiff_t>(y) * w);
            if (differs) {
                EXPECT_TRUE(written[y]) << "line " << y;
            }
            const bool shows_row =
                down.first[y] == row || (down.weight[y] != 0 && down.second[y] == row);
            EXPECT_EQ(written[y], shows_row) << "line " << y;
        }
    }
}

} // namespace
