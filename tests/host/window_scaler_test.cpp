#include "host/window_scaler.h"

#include <gtest/gtest.h>

#include <cstdint>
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

} // namespace
