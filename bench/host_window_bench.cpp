// The window back-end's own conversions to 32-bit pixels, beside pc's and
// beside a plain copy of as many output bytes: the loop that fills the
// frame's streaming texture, the processor scaler at the frame's own size,
// the map of the whole virtual screen, and what the window works out of a
// frame for the X server.
#include "copy_limit.h"
#include "ratio_report.h"
#include "support/test_machine.h"

#include "host/picture/frame_changes.h"
#include "host/picture/map.h"
#include "host/picture/map_painter.h"
#include "host/picture/scaler.h"
#include "host/pixels/frame_pixels.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::uint8_t BENCH_MODES[] = {0x0D, 0x10, 0x12};

// A frame of noise in `mode`, as the adapter scans it out.
struct HostFrame {
    test::TestMachine t;
    explicit HostFrame(std::uint8_t mode) {
        t.set_mode(mode);
        const std::uint8_t offset = mode == 0x0D ? 40 : 60;
        t.machine.out_word(0x3D4, static_cast<std::uint16_t>(offset << 8 | 0x13));
        std::mt19937 rng(7);
        for (auto& cell : t.vga().memory().cells) cell = rng();
        t.clock.wait_until(t.vga().timing().frame_ticks());
        t.vga().catch_up();
    }
    const pc::Frame& frame() { return t.vga().last_frame(); }
    host::Size size() { return {frame().width, frame().height}; }
};

void set_bytes(benchmark::State& state, std::size_t bytes) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// A plain per-pixel palette look-up, as the window's renderer path filled
// its texture before it used pc's conversion: the baseline that conversion
// is measured against.
void BM_HostTextureLoop(benchmark::State& state) {
    HostFrame h(static_cast<std::uint8_t>(state.range(0)));
    const pc::Frame& f = h.frame();
    std::vector<std::uint32_t> out(f.pixels.size());
    for (auto _ : state) {
        const host::XrgbPalette colours = host::xrgb_palette(f.palette);
        for (int y = 0; y < f.height; ++y) {
            std::uint32_t* row = out.data() + static_cast<std::size_t>(y) * f.width;
            const std::uint8_t* src = f.pixels.data() + static_cast<std::size_t>(y) * f.width;
            for (int x = 0; x < f.width; ++x) row[x] = colours[src[x] & 15];
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    set_bytes(state, 4 * out.size());
}

// pc's conversion of the same frame.
void BM_PcFrameToXrgb(benchmark::State& state) {
    HostFrame h(static_cast<std::uint8_t>(state.range(0)));
    std::vector<std::uint32_t> out(h.frame().pixels.size());
    for (auto _ : state) {
        host::frame_to_xrgb(h.frame(), out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    set_bytes(state, 4 * out.size());
}

// The processor scaler (window surfaces without a renderer) at 1:1.
void BM_HostScalerOneToOne(benchmark::State& state) {
    HostFrame h(static_cast<std::uint8_t>(state.range(0)));
    const pc::Frame& f = h.frame();
    std::vector<std::uint32_t> out(f.pixels.size());
    host::PictureScaler scaler;
    for (auto _ : state) {
        scaler.scale(f.pixels.data(), h.size(), host::xrgb_palette(f.palette), h.size(), out.data(),
                     f.width);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    set_bytes(state, 4 * out.size());
}

// The processor scaler at the default window of each mode on a 1600 x 1200
// screen (0Dh x5, 10h and 12h x2), into a buffer the size of the window's.
host::Size window_picture(std::uint8_t mode) {
    return mode == 0x0D ? host::Size{1600, 1200} : host::Size{1280, 960};
}

void BM_HostScalerToWindow(benchmark::State& state) {
    const auto mode = static_cast<std::uint8_t>(state.range(0));
    HostFrame h(mode);
    const pc::Frame& f = h.frame();
    const host::Size target = window_picture(mode);
    std::vector<std::uint32_t> out(static_cast<std::size_t>(target.w) *
                                   static_cast<std::size_t>(target.h));
    host::PictureScaler scaler;
    for (auto _ : state) {
        scaler.scale(f.pixels.data(), h.size(), host::xrgb_palette(f.palette), target, out.data(),
                     target.w);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    set_bytes(state, 4 * out.size());
}
BENCHMARK(BM_HostScalerToWindow)->Arg(0x0D)->Arg(0x10)->Arg(0x12);

// The map painted into a window of the default size with the map (0Dh at
// x3: the map 480 x 720), a frame at a time as the demo gives them: a few
// cells of memory change and the view moves on by a pixel.
void BM_HostMapPainterFrame(benchmark::State& state) {
    HostFrame h(0x0D);
    pc::VideoMemory memory = h.t.vga().memory();
    const host::PixelRect map{1002, 18, 480, 720};
    const host::Size window{1494, 756};
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(window.w) * window.h);
    const host::MapCanvas canvas{map, {990, 6, 504, 744}, {640, 800}, pixels.data(), window.w};
    const host::XrgbPalette colours = host::xrgb_palette(h.frame().palette);
    host::MapPainter painter;
    painter.paint(memory, 80, colours, host::view_pieces(0, 0, 80, {320, 200}, {640, 800}), canvas,
                  false);
    std::mt19937 rng(3);
    int step = 0;
    for (auto _ : state) {
        for (int k = 0; k < 40; ++k) memory.cells[rng() % 64000] = rng();
        ++step;
        const auto start = static_cast<std::uint16_t>((step / 8) % 40 + 80 * ((step / 8) % 300));
        const auto pieces = host::view_pieces(start, step % 8, 80, {320, 200}, {640, 800});
        benchmark::DoNotOptimize(painter.paint(memory, 80, colours, pieces, canvas, true));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_HostMapPainterFrame);

// What the window thread works out for each frame before the X server
// scales it: the areas that differ from the frame shown, found in a frame
// whose view moved a pixel down and across (as the demo's does every
// frame), with the changed pixels converted to 32-bit colour.
void BM_HostFrameChanges(benchmark::State& state) {
    const auto mode = static_cast<std::uint8_t>(state.range(0));
    HostFrame h(mode);
    const pc::Frame& f = h.frame();
    // A picture like the demo's: a black screen with a few lines and slugs.
    std::vector<std::uint8_t> before(f.pixels.size(), 0);
    std::mt19937 rng(5);
    for (int k = 0; k < 60; ++k) {
        const auto at = rng() % before.size();
        for (std::size_t i = 0; i < 40 && at + i < before.size(); ++i)
            before[at + i] = static_cast<std::uint8_t>(1 + rng() % 15);
    }
    for (int y = 0; y < f.height; ++y) // a diagonal line across it
        before[static_cast<std::size_t>(y) * f.width + static_cast<std::size_t>(y % f.width)] = 15;
    std::vector<std::uint8_t> now(before.size(), 0);
    for (std::size_t i = f.width + 1; i < now.size(); ++i) now[i] = before[i - f.width - 1];
    const host::XrgbPalette colours = host::xrgb_palette(f.palette);
    std::vector<std::uint32_t> out(now.size());
    std::size_t pixels = 0;
    for (auto _ : state) {
        const auto areas = host::changed_areas(now.data(), before.data(), h.size());
        pixels = 0;
        for (const host::PixelRect& a : areas)
            for (int y = a.y; y < a.y + a.h; ++y) {
                const std::size_t at = static_cast<std::size_t>(y) * f.width + a.x;
                host::indices_to_xrgb(now.data() + at, static_cast<std::size_t>(a.w), colours,
                                      out.data() + at);
                pixels += static_cast<std::size_t>(a.w);
            }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["changed_pixels"] = static_cast<double>(pixels);
    set_bytes(state, now.size());
}
BENCHMARK(BM_HostFrameChanges)->Arg(0x0D)->Arg(0x10)->Arg(0x12);

// The map: the whole virtual screen the program lays out, from the planes.
host::Size map_size(std::uint8_t mode) {
    return mode == 0x0D ? host::Size{640, 800} : host::Size{960, 540};
}

void BM_HostVirtualScreen(benchmark::State& state) {
    const auto mode = static_cast<std::uint8_t>(state.range(0));
    HostFrame h(mode);
    const host::Size screen = map_size(mode);
    std::vector<std::uint32_t> out(static_cast<std::size_t>(screen.w) *
                                   static_cast<std::size_t>(screen.h));
    const host::XrgbPalette colours = host::xrgb_palette(h.frame().palette);
    for (auto _ : state) {
        host::render_virtual_screen(h.t.vga().memory(), screen.w / 8, screen, colours, out.data(),
                                    screen.w);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    set_bytes(state, 4 * out.size());
}

BENCHMARK(BM_HostTextureLoop)->Arg(0x0D)->Arg(0x10)->Arg(0x12);
BENCHMARK(BM_HostScalerOneToOne)->Arg(0x0D)->Arg(0x10)->Arg(0x12);
BENCHMARK(BM_PcFrameToXrgb)->Arg(0x0D)->Arg(0x10)->Arg(0x12);
BENCHMARK(BM_HostVirtualScreen)->Arg(0x0D)->Arg(0x10)->Arg(0x12);
// The 32-bit frames of 0Dh, 10h and 12h, and the maps (640 x 800, 960 x 540).
BENCHMARK(bench::BM_Copy)
    ->Name("BM_Copy")
    ->Arg(4 * 320 * 200)
    ->Arg(4 * 640 * 350)
    ->Arg(4 * 640 * 480)
    ->Arg(4 * 640 * 800)
    ->Arg(4 * 960 * 540)
    ->Arg(4 * 1600 * 1200)
    ->Arg(4 * 1280 * 960);

// pc's conversion straight from the planes, a row at a time, for the same map.
void BM_PcPlanarToXrgbMap(benchmark::State& state) {
    const auto mode = static_cast<std::uint8_t>(state.range(0));
    HostFrame h(mode);
    const host::Size screen = map_size(mode);
    std::vector<std::uint32_t> out(static_cast<std::size_t>(screen.w) *
                                   static_cast<std::size_t>(screen.h));
    const host::XrgbPalette colours = host::xrgb_palette(h.frame().palette);
    const std::uint32_t* cells = h.t.vga().memory().cells.data();
    const int bytes_per_line = screen.w / 8;
    for (auto _ : state) {
        for (int r = 0; r < screen.h; ++r)
            host::planar_to_xrgb(cells + r * bytes_per_line, 0, screen.w, colours,
                                 out.data() + static_cast<std::size_t>(r) * screen.w);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    set_bytes(state, 4 * out.size());
}
BENCHMARK(BM_PcPlanarToXrgbMap)->Arg(0x0D)->Arg(0x10)->Arg(0x12);

long frame_bytes(std::uint8_t mode) {
    return 4L * (mode == 0x0D ? 320 * 200 : mode == 0x10 ? 640 * 350 : 640 * 480);
}
long map_bytes(std::uint8_t mode) {
    const host::Size s = map_size(mode);
    return 4L * s.w * s.h;
}

std::string name(const char* benchmark, long arg) {
    return std::string(benchmark) + "/" + std::to_string(arg);
}

} // namespace

int main(int argc, char** argv) {
    std::vector<bench::Ratio> ratios;
    for (const std::uint8_t mode : BENCH_MODES) {
        for (const char* b : {"BM_HostTextureLoop", "BM_HostScalerOneToOne", "BM_PcFrameToXrgb"})
            ratios.push_back({name(b, mode), name("BM_Copy", frame_bytes(mode)), 2.0});
        const host::Size window = window_picture(mode);
        ratios.push_back(
            {name("BM_HostScalerToWindow", mode), name("BM_Copy", 4L * window.w * window.h)});
        ratios.push_back({name("BM_HostVirtualScreen", mode), name("BM_Copy", map_bytes(mode))});
        ratios.push_back({name("BM_PcPlanarToXrgbMap", mode), name("BM_Copy", map_bytes(mode))});
    }
    return bench::run_with_ratios(argc, argv, ratios);
}
