// True-pixel pictures: the size and place of the picture, the frame scaled
// to it, and the base64 of kitty images. Sixel and kitty pictures have tests
// of their own (sixel_encoder_test.cpp, kitty_encoder_test.cpp).
#include "host/terminal/kitty_commands.h"
#include "host/terminal/kitty_model.h" // the test-side base64 decoder
#include "host/terminal/pixel_picture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

namespace {

using host::CellPixels;
using host::PixelLayout;
using host::TerminalSize;

TEST(PixelPicture, LargestFourByThreeWithinTheTextAreaCentredOnACell) {
    // In the expected layout, left and top count cells while width and height count pixels.
    const struct {
        TerminalSize size;
        CellPixels cell;
        // When true, the bottom row is left out of the height the picture may use, unless it is
        // the only row, as the one-cell case shows.
        bool keep_last_row;
        PixelLayout expected;
    } cases[] = {
        // 100 × 40 cells of 8 × 16: 800 × 640 pixels; 4:3 is 800 × 600, the
        // height of 37.5 rows, so it starts on row 1 of 39 usable.
        {{100, 40}, {8, 16}, true, {0, 0, 800, 600}},
        {{100, 40}, {8, 16}, false, {0, 1, 800, 600}},
        // Wide: the height bounds it; 24 rows of 20 less the last is 460.
        {{200, 24}, {10, 20}, true, {69, 0, 613, 460}},
        // However large the terminal, no wider than the widest picture.
        {{65535, 65535}, {10, 20}, true, {32671, 32731, 1920, 1440}},
        // One cell.
        {{1, 1}, {10, 20}, true, {0, 0, 10, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size.columns) + "x" + std::to_string(c.size.rows));
        const PixelLayout l = host::fit_pixels(c.size, c.cell, c.keep_last_row);
        EXPECT_EQ(l, c.expected) << l.left << ',' << l.top << ' ' << l.width << 'x' << l.height;
        // One pixel of rounding in the height moves this difference by 4 and one in the width by
        // 3. For 613 × 460 it is 1839 − 1840, so 1.
        EXPECT_LE(std::abs(l.width * 3 - l.height * 4), 4); // 4:3 to the pixel
    }
}

// The terminal's own answer wins over the window size. Without it the window is divided by the
// cells, 1000 / 100 by 800 / 40 giving 10 × 20, and the usual cell is the last resort.
TEST(PixelPicture, CellSizeFromTheAnswerThenTheWindowThenAGuess) {
    EXPECT_EQ(host::cell_pixels({100, 40, 1000, 800}, {9, 18}), (CellPixels{9, 18}));
    EXPECT_EQ(host::cell_pixels({100, 40, 1000, 800}, {}), (CellPixels{10, 20}));
    EXPECT_EQ(host::cell_pixels({100, 40, 0, 0}, {}), host::USUAL_CELL);
    EXPECT_EQ(host::cell_pixels({100, 40, 50, 20}, {}), host::USUAL_CELL); // under a pixel a cell
}

// The same size and seed give the same frame on each run, as the standard fixes the generator's
// output. Pixels are palette indices from 0 to 15, and the seed affects only the palette.
pc::Frame test_frame(int width, int height, unsigned seed) {
    pc::Frame f;
    f.width = width;
    f.height = height;
    f.pixels.resize(static_cast<std::size_t>(width * height));
    std::mt19937 random(seed);
    // Blocks of colour and single-pixel lines, as the demo draws.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            f.pixels[static_cast<std::size_t>(y * width + x)] =
                static_cast<std::uint8_t>(x == y || y == 5 ? 15 : ((x / 7) + (y / 5)) % 16);
    for (std::size_t i = 0; i < 16; ++i)
        f.palette[i] = {static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                        static_cast<std::uint8_t>(random())};
    return f;
}

// The centre of output pixel x lies at (2x + 1) / 2, so its source is (2x + 1) × source width / (2
// × output width), rounded down. From 320 to 800, x = 17 gives 35 × 320 / 1600 = 7.
TEST(PixelPicture, ScalingTakesThePixelUnderEachCentre) {
    const pc::Frame f = test_frame(640, 480, 1);
    std::vector<std::uint8_t> out;
    host::scale_frame(f, 640, 480, out);
    EXPECT_EQ(out, f.pixels); // one to one
    // At exactly double size the formula reduces to x / 2. The odd steps of the loops below visit
    // both the first and the second copy of doubled pixels.
    host::scale_frame(f, 1280, 960, out);
    for (int y = 0; y < 960; y += 37)
        for (int x = 0; x < 1280; x += 41)
            ASSERT_EQ(out[static_cast<std::size_t>(y * 1280 + x)],
                      f.pixels[static_cast<std::size_t>((y / 2) * 640 + x / 2)]);
    // Mode 0Dh's 320 × 200 stretched to 4:3.
    const pc::Frame small = test_frame(320, 200, 2);
    host::scale_frame(small, 800, 600, out);
    // The same vector is reused for each scale, so its size is checked before it is indexed.
    ASSERT_EQ(out.size(), 800u * 600u);
    for (int y = 0; y < 600; y += 13)
        for (int x = 0; x < 800; x += 17)
            ASSERT_EQ(out[static_cast<std::size_t>(y * 800 + x)],
                      small.pixels[static_cast<std::size_t>(((2 * y + 1) * 200 / 1200) * 320 +
                                                            (2 * x + 1) * 320 / 1600)]);
}

TEST(PixelPicture, Base64AsTheStandardHasIt) {
    std::string out;
    const std::string text = "Many hands make light work.";
    for (std::size_t n : {0u, 1u, 2u, 3u, 4u, 27u}) {
        out.clear();
        host::append_base64(out, reinterpret_cast<const std::uint8_t*>(text.data()), n);
        EXPECT_EQ(out.size() % 4, 0u);
        const auto back = test_terminal::base64_decode(out);
        EXPECT_EQ(std::string(back.begin(), back.end()), text.substr(0, n));
    }
    out.clear();
    host::append_base64(out, reinterpret_cast<const std::uint8_t*>("Ma"), 2);
    EXPECT_EQ(out, "TWE=");
}

} // namespace
