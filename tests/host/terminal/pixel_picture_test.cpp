// True-pixel pictures: the size and place of the picture, the frame scaled
// to it, and the kitty images as a terminal decodes them (the protocol's
// chunks, base64 and zlib undone) showing the same pixels. Sixel pictures
// have tests of their own (sixel_encoder_test.cpp).
#include "host/terminal/kitty_encoder.h"
#include "host/terminal/pixel_picture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>
#include <zlib.h>

namespace {

using host::CellPixels;
using host::PixelLayout;
using host::TerminalSize;

TEST(PixelPicture, LargestFourByThreeWithinTheTextAreaCentredOnACell) {
    const struct {
        TerminalSize size;
        CellPixels cell;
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
        EXPECT_LE(std::abs(l.width * 3 - l.height * 4), 4); // 4:3 to the pixel
    }
}

TEST(PixelPicture, CellSizeFromTheAnswerThenTheWindowThenAGuess) {
    EXPECT_EQ(host::cell_pixels({100, 40, 1000, 800}, {9, 18}), (CellPixels{9, 18}));
    EXPECT_EQ(host::cell_pixels({100, 40, 1000, 800}, {}), (CellPixels{10, 20}));
    EXPECT_EQ(host::cell_pixels({100, 40, 0, 0}, {}), host::USUAL_CELL);
    EXPECT_EQ(host::cell_pixels({100, 40, 50, 20}, {}), host::USUAL_CELL); // under a pixel a cell
}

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

TEST(PixelPicture, ScalingTakesThePixelUnderEachCentre) {
    const pc::Frame f = test_frame(640, 480, 1);
    std::vector<std::uint8_t> out;
    host::scale_frame(f, 640, 480, out);
    EXPECT_EQ(out, f.pixels); // one to one
    host::scale_frame(f, 1280, 960, out);
    for (int y = 0; y < 960; y += 37)
        for (int x = 0; x < 1280; x += 41)
            ASSERT_EQ(out[static_cast<std::size_t>(y * 1280 + x)],
                      f.pixels[static_cast<std::size_t>((y / 2) * 640 + x / 2)]);
    // Mode 0Dh's 320 × 200 stretched to 4:3.
    const pc::Frame small = test_frame(320, 200, 2);
    host::scale_frame(small, 800, 600, out);
    ASSERT_EQ(out.size(), 800u * 600u);
    for (int y = 0; y < 600; y += 13)
        for (int x = 0; x < 800; x += 17)
            ASSERT_EQ(out[static_cast<std::size_t>(y * 800 + x)],
                      small.pixels[static_cast<std::size_t>(((2 * y + 1) * 200 / 1200) * 320 +
                                                            (2 * x + 1) * 320 / 1600)]);
}

std::vector<std::uint8_t> base64_decode(std::string_view text) {
    std::vector<std::uint8_t> out;
    std::uint32_t bits = 0;
    int count = 0;
    for (const char c : text) {
        int v = -1;
        if (c >= 'A' && c <= 'Z') v = c - 'A';
        if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
        if (c >= '0' && c <= '9') v = c - '0' + 52;
        if (c == '+') v = 62;
        if (c == '/') v = 63;
        if (v < 0) continue; // padding
        bits = bits << 6 | static_cast<std::uint32_t>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<std::uint8_t>(bits >> count));
        }
    }
    return out;
}

TEST(PixelPicture, Base64AsTheStandardHasIt) {
    std::string out;
    const std::string text = "Many hands make light work.";
    for (std::size_t n : {0u, 1u, 2u, 3u, 4u, 27u}) {
        out.clear();
        host::append_base64(out, reinterpret_cast<const std::uint8_t*>(text.data()), n);
        EXPECT_EQ(out.size() % 4, 0u);
        const auto back = base64_decode(out);
        EXPECT_EQ(std::string(back.begin(), back.end()), text.substr(0, n));
    }
    out.clear();
    host::append_base64(out, reinterpret_cast<const std::uint8_t*>("Ma"), 2);
    EXPECT_EQ(out, "TWE=");
}

TEST(PixelPicture, KittyImageFollowsTheProtocolAndHoldsTheFramesPixels) {
    const pc::Frame f = test_frame(640, 480, 4);
    host::KittyEncoder encoder;
    std::string out;
    encoder.encode_image(f.pixels, 640, 480, f.palette, out);

    // Chunks: "ESC _ G keys ; payload ESC \", all but the last with m=1.
    std::string payload;
    std::map<std::string, std::string> first_keys;
    std::size_t at = 0;
    int chunks = 0;
    bool ended = false;
    while (at < out.size()) {
        ASSERT_FALSE(ended) << "bytes after the last chunk";
        ASSERT_EQ(out.compare(at, 3, "\x1b_G"), 0) << "at " << at;
        const std::size_t end = out.find("\x1b\\", at);
        ASSERT_NE(end, std::string::npos);
        const std::string command = out.substr(at + 3, end - at - 3);
        const std::size_t semicolon = command.find(';');
        ASSERT_NE(semicolon, std::string::npos);
        std::map<std::string, std::string> keys;
        std::string control = command.substr(0, semicolon) + ',';
        for (std::size_t k = 0; k < control.size();) {
            const std::size_t comma = control.find(',', k);
            const std::string pair = control.substr(k, comma - k);
            keys[pair.substr(0, pair.find('='))] = pair.substr(pair.find('=') + 1);
            k = comma + 1;
        }
        const std::string data = command.substr(semicolon + 1);
        ASSERT_LE(data.size(), host::KITTY_CHUNK);
        ASSERT_EQ(data.size() % 4, 0u);
        if (chunks == 0) {
            first_keys = keys;
        } else {
            // Later chunks carry only m (and q, so that none is answered).
            for (const auto& [key, value] : keys) ASSERT_TRUE(key == "m" || key == "q") << key;
            ASSERT_EQ(keys["q"], "2");
        }
        ASSERT_TRUE(keys["m"] == "0" || keys["m"] == "1");
        ended = keys["m"] == "0";
        if (!ended) {
            ASSERT_EQ(data.size(), host::KITTY_CHUNK);
        }
        payload += data;
        at = end + 2;
        ++chunks;
    }
    ASSERT_TRUE(ended);
    EXPECT_GT(chunks, 1);
    EXPECT_EQ(first_keys["a"], "T");
    EXPECT_EQ(first_keys["f"], "24");
    EXPECT_EQ(first_keys["o"], "z");
    EXPECT_EQ(first_keys["s"], "640");
    EXPECT_EQ(first_keys["v"], "480");
    EXPECT_EQ(first_keys["q"], "2"); // no answers on the keyboard
    EXPECT_EQ(first_keys["C"], "1"); // the cursor stays
    EXPECT_EQ(first_keys["i"], "1");
    EXPECT_EQ(first_keys["p"], "1");

    const std::vector<std::uint8_t> compressed = base64_decode(payload);
    std::vector<std::uint8_t> rgb(640 * 480 * 3);
    uLongf size = static_cast<uLongf>(rgb.size());
    ASSERT_EQ(uncompress(rgb.data(), &size, compressed.data(), compressed.size()), Z_OK);
    ASSERT_EQ(size, rgb.size());
    for (std::size_t i = 0; i < f.pixels.size(); ++i) {
        const pc::Rgb c = f.palette[f.pixels[i]];
        ASSERT_TRUE(rgb[3 * i] == c.r && rgb[3 * i + 1] == c.g && rgb[3 * i + 2] == c.b) << i;
    }
}

TEST(PixelPicture, AKittyImageIsSentOnlyWhenTheFrameOrTheLayoutChanged) {
    host::KittyEncoder screen(CellPixels{8, 16});
    pc::Frame f = test_frame(640, 480, 5);
    const TerminalSize size{100, 40};
    std::string out;
    screen.encode(f, size, out);
    ASSERT_FALSE(out.empty());
    EXPECT_TRUE(screen.last_was_full());
    EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
    // At the picture's cell, inside one synchronized update.
    const PixelLayout l = screen.layout();
    EXPECT_NE(
        out.find("\x1b[" + std::to_string(l.top + 1) + ';' + std::to_string(l.left + 1) + 'H'),
        std::string::npos);
    EXPECT_EQ(out.rfind("\x1b[?2026h", 0), 0u);
    EXPECT_TRUE(out.ends_with("\x1b[?2026l"));

    out.clear();
    f.number += 1; // the same pixels in a later frame
    screen.encode(f, size, out);
    EXPECT_TRUE(out.empty());

    f.pixels[1000] ^= 1;
    screen.encode(f, size, out);
    EXPECT_FALSE(out.empty());
    EXPECT_FALSE(screen.last_was_full()); // drawn over, no clear
    EXPECT_EQ(out.find("\x1b[2J"), std::string::npos);

    out.clear();
    f.palette[3].r ^= 0x10;
    screen.encode(f, size, out);
    EXPECT_FALSE(out.empty());

    out.clear();
    screen.encode(f, {120, 40}, out); // a resize
    EXPECT_TRUE(screen.last_was_full());

    out.clear();
    screen.invalidate();
    screen.encode(f, {120, 40}, out);
    EXPECT_TRUE(screen.last_was_full());
}

} // namespace
