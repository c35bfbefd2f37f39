#include "host/picture/map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace {

using host::PixelRect;
using host::Size;

TEST(WindowMap, VirtualScreenIsTheProgramsWhereItMatchesTheLineWidth) {
    EXPECT_EQ(host::virtual_screen_size(80, Size{640, 800}), (Size{640, 800}));
    EXPECT_EQ(host::virtual_screen_size(120, Size{960, 540}), (Size{960, 540}));
    // Without the program's word, every whole line of the plane.
    EXPECT_EQ(host::virtual_screen_size(80, std::nullopt), (Size{640, 819}));
    EXPECT_EQ(host::virtual_screen_size(120, std::nullopt), (Size{960, 546}));
    // The mode's own line width before the program widens it.
    EXPECT_EQ(host::virtual_screen_size(40, Size{640, 800}), (Size{320, 1638}));
    // No more lines than the plane holds.
    EXPECT_EQ(host::virtual_screen_size(80, Size{640, 2000}), (Size{640, 819}));
}

TEST(WindowMap, RendersEveryPixelAsTheAdapterAddressesIt) {
    auto memory = std::make_unique<pc::VideoMemory>();
    std::mt19937 random(7);
    for (auto& cell : memory->cells) cell = random();
    pc::Palette16 palette{};
    for (int i = 0; i < 16; ++i)
        palette[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i * 16),
                                                static_cast<std::uint8_t>(255 - i),
                                                static_cast<std::uint8_t>(i)};
    const auto colours = host::xrgb_palette(palette);
    EXPECT_EQ(colours[1], 0xFF10FE01u);

    for (const int bpl : {80, 120}) {
        const Size screen = host::virtual_screen_size(bpl, std::nullopt);
        const int pitch = screen.w + 3; // rows need not be packed
        std::vector<std::uint32_t> out(static_cast<std::size_t>(pitch) * screen.h);
        host::render_virtual_screen(*memory, bpl, screen, colours, out.data(), pitch);
        int wrong = 0;
        for (int y = 0; y < screen.h; ++y)
            for (int x = 0; x < screen.w; ++x)
                if (out[static_cast<std::size_t>(y) * pitch + x] !=
                    colours[memory->pixel(0, bpl, x, y)])
                    ++wrong;
        EXPECT_EQ(wrong, 0) << bpl << " bytes per line";
    }
}

TEST(WindowMap, TheViewIsOneRectangleWhereItLiesInside) {
    // Row 10, byte 3, panned by 5: x = 29.
    const auto pieces = host::view_pieces(10 * 80 + 3, 5, 80, {320, 200}, {640, 800});
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0], (PixelRect{29, 10, 320, 200}));
    // The last position the demo uses: the bottom right corner.
    const auto corner = host::view_pieces(static_cast<std::uint16_t>(600 * 120 + 40), 0, 120,
                                          {640, 480}, {960, 540});
    // Start 72040 wraps to 6504: line 54, byte 24.
    ASSERT_FALSE(corner.empty());
    EXPECT_EQ(corner[0].y, 54);
    EXPECT_EQ(corner[0].x, 24 * 8);
}

TEST(WindowMap, AViewPastTheRightEdgeGoesOnOneLineLower) {
    // Byte 60 of line 0 (x 480) panned by 2: 158 pixels fit, 162 go on at x 0
    // of the next line.
    const auto pieces = host::view_pieces(60, 2, 80, {320, 200}, {640, 800});
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0], (PixelRect{482, 0, 158, 200}));
    EXPECT_EQ(pieces[1], (PixelRect{0, 1, 162, 200}));
}

TEST(WindowMap, LinesBelowTheVirtualScreenAreLeftOut) {
    const auto pieces = host::view_pieces(610 * 80, 0, 80, {320, 200}, {640, 800});
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0], (PixelRect{0, 610, 320, 190}));
    // Past the end of the plane (offset 65520 + 80) the view comes back at
    // offset 64 of line 0, x 512, and runs on past the right edge from there.
    const auto wrapped =
        host::view_pieces(static_cast<std::uint16_t>(810 * 80), 0, 80, {320, 200}, {640, 800});
    ASSERT_EQ(wrapped.size(), 2u);
    EXPECT_EQ(wrapped[0], (PixelRect{512, 0, 128, 190}));
    EXPECT_EQ(wrapped[1], (PixelRect{0, 1, 192, 190}));
}

} // namespace
