// Scan-out of one visible frame, into attribute indices (the adapter's own
// frame) and on into 32-bit pixels, for each graphics mode, beside a plain
// copy of as many output bytes.
#include "copy_limit.h"
#include "ratio_report.h"
#include "support/test_machine.h"

#include "host/pixels/frame_pixels.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

constexpr std::uint8_t MODES[] = {0x0D, 0x10, 0x12};

// A machine in `mode` at the demo's line width, panned by 3 pixels (as the
// demo's view mostly is), its memory filled with noise.
struct ScanMachine {
    test::TestMachine t;

    explicit ScanMachine(std::uint8_t mode) {
        t.set_mode(mode);
        const std::uint8_t offset = mode == 0x0D ? 40 : 60; // 80 or 120 bytes per line
        t.machine.out_word(0x3D4, static_cast<std::uint16_t>(offset << 8 | 0x13));
        (void)t.machine.in(0x3DA);
        t.machine.out(0x3C0, 0x33);
        t.machine.out(0x3C0, 3);
        std::mt19937 rng(7);
        for (auto& cell : t.vga().memory().cells) cell = rng();
        next_frame();
        next_frame();
    }
    // Emulated time passes one frame: the adapter scans out the frame at the
    // retrace on the way.
    void next_frame() {
        t.clock.wait_until(t.clock.now_ticks() + t.vga().timing().frame_ticks());
        t.vga().catch_up();
    }
    const pc::Frame& frame() { return t.vga().last_frame(); }
};

void set_pixel_counters(benchmark::State& state, const pc::Frame& f, std::size_t bytes_out) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes_out));
    state.counters["pixels"] = f.width * f.height;
}

void BM_ScanOutIndices(benchmark::State& state) {
    ScanMachine m(static_cast<std::uint8_t>(state.range(0)));
    for (auto _ : state) {
        m.next_frame();
        benchmark::DoNotOptimize(m.frame().pixels.data());
        benchmark::ClobberMemory();
    }
    set_pixel_counters(state, m.frame(), m.frame().pixels.size());
}
BENCHMARK(BM_ScanOutIndices)->Arg(0x0D)->Arg(0x10)->Arg(0x12);

void BM_ScanOutXrgb(benchmark::State& state) {
    ScanMachine m(static_cast<std::uint8_t>(state.range(0)));
    std::vector<std::uint32_t> out(m.frame().pixels.size());
    for (auto _ : state) {
        m.next_frame();
        host::frame_to_xrgb(m.frame(), out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    set_pixel_counters(state, m.frame(), 4 * out.size());
}
BENCHMARK(BM_ScanOutXrgb)->Arg(0x0D)->Arg(0x10)->Arg(0x12);

// The conversion alone, as a back-end does it with the frame it is handed.
void BM_FrameToXrgb(benchmark::State& state) {
    ScanMachine m(static_cast<std::uint8_t>(state.range(0)));
    std::vector<std::uint32_t> out(m.frame().pixels.size());
    for (auto _ : state) {
        host::frame_to_xrgb(m.frame(), out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    set_pixel_counters(state, m.frame(), 4 * out.size());
}
BENCHMARK(BM_FrameToXrgb)->Arg(0x0D)->Arg(0x10)->Arg(0x12);

// Index frames of 0Dh, 10h and 12h, then their 32-bit frames.
BENCHMARK(bench::BM_Copy)
    ->Name("BM_Copy")
    ->Arg(320 * 200)
    ->Arg(640 * 350)
    ->Arg(640 * 480)
    ->Arg(4 * 320 * 200)
    ->Arg(4 * 640 * 350)
    ->Arg(4 * 640 * 480);

std::string name(const char* benchmark, long arg) {
    return std::string(benchmark) + "/" + std::to_string(arg);
}

} // namespace

int main(int argc, char** argv) {
    std::vector<bench::Ratio> ratios;
    for (const std::uint8_t mode : MODES) {
        const long pixels = mode == 0x0D ? 320 * 200 : mode == 0x10 ? 640 * 350 : 640 * 480;
        ratios.push_back({name("BM_ScanOutIndices", mode), name("BM_Copy", pixels)});
        ratios.push_back({name("BM_ScanOutXrgb", mode), name("BM_Copy", 4 * pixels), 2.0});
        ratios.push_back({name("BM_FrameToXrgb", mode), name("BM_Copy", 4 * pixels)});
    }
    return bench::run_with_ratios(argc, argv, ratios);
}
