#include "host/picture/map_painter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using host::MapStyle;
using host::PixelRect;
using host::Size;

// A window of `size` pixels, its map at `map`, as the window thread sets it
// up: the background everywhere first.
struct Canvas {
    Size size;
    std::vector<std::uint32_t> pixels;
    host::MapCanvas canvas;
    Canvas(Size s, PixelRect map, Size screen) : size(s) {
        pixels.assign(static_cast<std::size_t>(s.w) * s.h, MapStyle::BACKGROUND);
        const int reach = MapStyle::thickness(map.h) + 1;
        const PixelRect area{map.x - reach, map.y - reach, map.w + 2 * reach, map.h + 2 * reach};
        canvas = {map, area, screen, pixels.data(), s.w};
    }
    std::uint32_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * size.w + x];
    }
};

host::XrgbPalette mixed_palette() {
    std::mt19937 random(5);
    host::XrgbPalette p{};
    for (auto& c : p) c = 0xFF000000u | (random() & 0xFFFFFFu);
    return p;
}

constexpr int BYTES_PER_LINE = 10;
constexpr Size SCREEN{80, 60};
constexpr Size VIEW{32, 20};

std::vector<PixelRect> pieces_at(std::uint16_t start, int pan) {
    return host::view_pieces(start, pan, BYTES_PER_LINE, VIEW, SCREEN);
}

TEST(WindowMapPainter, PaintingOnlyWhatChangedGivesTheWholePicture) {
    // Memory that changes in a few places and a view that crawls, jumps and
    // runs past the right edge (two pieces): after every frame the window
    // must look exactly as a map painted whole from scratch, and every pixel
    // that changed must lie in a rectangle the painter reports.
    const auto colours = mixed_palette();
    const struct {
        Size window;
        PixelRect map;
    } places[] = {
        {{200, 140}, {60, 10, 60, 90}},   // shrunk: 80 x 60 on 60 x 90
        {{400, 300}, {40, 20, 200, 150}}, // enlarged, blended both ways
    };
    for (const auto& place : places) {
        std::mt19937 random(9);
        pc::VideoMemory memory;
        for (auto& c : memory.cells) c = random();
        Canvas window(place.window, place.map, SCREEN);
        host::MapPainter painter;
        painter.paint(memory, BYTES_PER_LINE, colours, pieces_at(0, 0), window.canvas, false);
        const struct {
            std::uint16_t start;
            int pan;
        } views[] = {{0, 1}, {0, 2}, {11, 3}, {12, 0}, {205, 5}, {6, 7}, {6, 7}, {86, 0}};
        for (const auto& view : views) {
            for (int k = 0; k < 5; ++k)
                memory.cells[random() % (BYTES_PER_LINE * SCREEN.h)] = random();
            const auto before = window.pixels;
            const auto pieces = pieces_at(view.start, view.pan);
            const auto painted =
                painter.paint(memory, BYTES_PER_LINE, colours, pieces, window.canvas, true);

            Canvas fresh(place.window, place.map, SCREEN);
            host::MapPainter other;
            other.paint(memory, BYTES_PER_LINE, colours, pieces, fresh.canvas, false);
            ASSERT_EQ(window.pixels, fresh.pixels) << "view at " << view.start << "+" << view.pan;

            for (int y = 0; y < place.window.h; ++y)
                for (int x = 0; x < place.window.w; ++x) {
                    const std::size_t i = static_cast<std::size_t>(y) * place.window.w + x;
                    if (before[i] == window.pixels[i]) continue;
                    const bool reported =
                        std::any_of(painted.begin(), painted.end(), [&](const PixelRect& r) {
                            return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
                        });
                    ASSERT_TRUE(reported) << "pixel " << x << "," << y << " changed unreported";
                }
        }
    }
}

TEST(WindowMapPainter, TheViewIsBrightAndOutlinedTheRestDimmed) {
    // All of memory in colour 15, so that every map pixel is that colour.
    host::XrgbPalette colours{};
    colours[15] = 0xFFFFFFFFu;
    pc::VideoMemory memory;
    for (auto& c : memory.cells) c = 0xFFFFFFFFu;
    const PixelRect map{20, 20, 160, 120}; // twice the virtual screen
    Canvas window({220, 180}, map, SCREEN);
    host::MapPainter painter;
    // The view from byte 22 (row 2, 16 pixels in), panned 4: pixels 20 to 51
    // across, rows 2 to 21, twice that on the map.
    painter.paint(memory, BYTES_PER_LINE, colours, pieces_at(22, 4), window.canvas, false);
    const PixelRect view{map.x + 40, map.y + 4, 64, 40};
    const int t = MapStyle::thickness(map.h);
    EXPECT_EQ(window.at(view.x, view.y), 0xFFFFFFFFu);
    EXPECT_EQ(window.at(view.x + view.w - 1, view.y + view.h - 1), 0xFFFFFFFFu);
    EXPECT_EQ(window.at(view.x - 1, view.y + 10), MapStyle::OUTLINE);
    EXPECT_EQ(window.at(view.x - t, view.y + 10), MapStyle::OUTLINE);
    EXPECT_EQ(window.at(view.x - t - 1, view.y + 10), MapStyle::SHADOW);
    EXPECT_EQ(window.at(view.x + view.w + t - 1, view.y + 10), MapStyle::OUTLINE);
    EXPECT_EQ(window.at(view.x + 10, view.y + view.h), MapStyle::OUTLINE);
    const std::uint32_t dim = window.at(map.x + 150, map.y + 100);
    EXPECT_EQ(dim, 0xFF000000u | 0x010101u * ((255 * MapStyle::DIM) >> 8));
    EXPECT_EQ(window.at(map.x - 1, map.y + 50), MapStyle::FRAME);
    EXPECT_EQ(window.at(map.x - 2, map.y + 50), MapStyle::BACKGROUND);
}

} // namespace
