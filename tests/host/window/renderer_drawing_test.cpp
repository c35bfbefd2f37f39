// The renderer's drawing on SDL's software renderer into a surface of its
// own: no display server needed.
#include "host/window/renderer_drawing.h"

#include "host/picture/draw_plan.h"
#include "host/picture/map.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

using host::Size;

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

constexpr Size OUTPUT{1000, 600};
constexpr Size SCREEN{640, 800};

pc::Frame frame_at(std::uint16_t start, int pan) {
    pc::Frame f;
    f.width = 320;
    f.height = 200;
    f.scan_lines_per_row = 2;
    f.mode = 0x0D;
    f.bytes_per_line = 80;
    f.start_address = start;
    f.pel_panning = pan;
    for (std::size_t i = 0; i < f.palette.size(); ++i)
        f.palette[i] = {static_cast<std::uint8_t>(i * 16), static_cast<std::uint8_t>(255 - i * 8),
                        static_cast<std::uint8_t>(i * 5)};
    f.pixels.assign(320 * 200, 0);
    for (std::size_t i = 0; i < f.pixels.size(); ++i)
        f.pixels[i] = static_cast<std::uint8_t>((i / 7 + start) % 16);
    return f;
}

// The window's pixels after `frames` drawn in turn, each with its memory,
// by one drawing.
std::vector<std::uint32_t> drawn(const std::vector<std::pair<pc::Frame, pc::VideoMemory>>& frames) {
    SurfacePtr surface(
        SDL_CreateRGBSurfaceWithFormat(0, OUTPUT.w, OUTPUT.h, 32, SDL_PIXELFORMAT_ARGB8888));
    EXPECT_NE(surface, nullptr);
    if (!surface) return {};
    host::RendererDrawing drawing(SDL_CreateSoftwareRenderer(surface.get()));
    for (const auto& [f, memory] : frames) {
        const host::DrawPlan plan = host::plan_drawing(f, SCREEN, true, OUTPUT, std::nullopt);
        EXPECT_TRUE(drawing.draw(plan, f, &memory, nullptr, {}, false, ""));
    }
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(OUTPUT.w) * OUTPUT.h);
    for (int y = 0; y < OUTPUT.h; ++y)
        std::memcpy(pixels.data() + static_cast<std::size_t>(y) * OUTPUT.w,
                    static_cast<const std::uint8_t*>(surface->pixels) +
                        static_cast<std::ptrdiff_t>(y) * surface->pitch,
                    static_cast<std::size_t>(OUTPUT.w) * 4);
    return pixels;
}

TEST(WindowRendererDrawing, AMapSentOnlyWhereMemoryChangedIsTheMapSentWhole) {
    // Memory changes in a few places from frame to frame (a line past the
    // end of the plane among them) while the view moves; the map the
    // renderer shows after that is the one it shows for the last frame alone.
    std::mt19937 random(9);
    auto memory = std::make_unique<pc::VideoMemory>();
    for (auto& cell : memory->cells) cell = random();
    std::vector<std::pair<pc::Frame, pc::VideoMemory>> frames;
    for (int n = 0; n < 6; ++n) {
        for (int k = 0; k < 20; ++k) memory->cells[random() % pc::PLANE_SIZE] = random();
        memory->cells[pc::PLANE_SIZE - 1] ^= 0x01010101u;
        frames.emplace_back(frame_at(static_cast<std::uint16_t>(80 * (10 + 3 * n) + n), n % 8),
                            *memory);
    }
    const auto step_by_step = drawn(frames);
    const auto at_once = drawn({frames.back()});
    ASSERT_EQ(step_by_step.size(), at_once.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < at_once.size(); ++i)
        if (step_by_step[i] != at_once[i]) ++differing;
    EXPECT_EQ(differing, 0u);
}

} // namespace
