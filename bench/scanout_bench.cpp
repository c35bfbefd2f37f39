// Scan-out of one visible frame, beside a plain copy of as many bytes.
#include "support/test_machine.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

void fill_random(pc::VideoMemory& memory) {
    std::mt19937 rng(7);
    for (auto& cell : memory.cells) cell = rng();
}

void BM_ScanOut(benchmark::State& state) {
    test::TestMachine t;
    t.set_mode(static_cast<std::uint8_t>(state.range(0)));
    fill_random(t.vga().memory());
    pc::VirtualClock& clock = t.clock;
    const std::uint64_t frame = t.vga().timing().frame_ticks();
    for (auto _ : state) {
        clock.wait_until(clock.now_ticks() + frame);
        t.vga().catch_up();
        benchmark::DoNotOptimize(t.vga().last_frame().pixels.data());
    }
    const auto& f = t.vga().last_frame();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * f.width * f.height);
    state.counters["pixels"] = f.width * f.height;
}
BENCHMARK(BM_ScanOut)->Arg(0x0D)->Arg(0x10)->Arg(0x12);

void BM_CopySameBytes(benchmark::State& state) {
    const std::size_t bytes = static_cast<std::size_t>(state.range(0));
    std::vector<std::uint8_t> from(bytes, 1), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
// The index frames of 0Dh, 10h and 12h.
BENCHMARK(BM_CopySameBytes)->Arg(320 * 200)->Arg(640 * 350)->Arg(640 * 480);

} // namespace
