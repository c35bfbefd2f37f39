// The program's drawing routines through the emulated VGA, one call each,
// beside the same pixels written straight into a plain buffer of one byte
// per pixel: the filled 7 x 6 ELLIPSE of a slug, LINE across the whole
// 959-pixel width, a 100-pixel diagonal, a 100-pixel x-major line, PSET.
#include "plain_runs.h"
#include "ratio_report.h"
#include "support/test_machine.h"

#include "vga/vga.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The virtual screen of modes 10h and 12h: 120 bytes (960 pixels) by 540.
constexpr std::int16_t BYTES = 120;
constexpr std::int16_t WIDTH = 8 * BYTES;
constexpr std::int16_t HEIGHT = 540;

struct Routine {
    const char* name;
    std::function<void(std::uint8_t colour)> draw;
};

// Colours alternate between calls so that every call changes the pixels.
const std::vector<Routine>& routines() {
    static const std::vector<Routine> all = {
        {"Ellipse7x6Filled", [](std::uint8_t c) { ELLIPSE(480, 270, 7, 6, c, 1); }},
        {"LineHorizontal959", [](std::uint8_t c) { LINE(0, 100, 958, 100, c); }},
        {"LineDiagonal100", [](std::uint8_t c) { LINE(300, 200, 399, 299, c); }},
        {"LineXMajor100", [](std::uint8_t c) { LINE(300, 200, 399, 231, c); }},
        {"Pset", [](std::uint8_t c) { PSET(301, 201, c); }},
    };
    return all;
}

struct RoutineMachine {
    test::TestMachine t;
    RoutineMachine() {
        t.set_mode(0x12);
        SETLINELENGTH(BYTES);
    }
    ~RoutineMachine() { BYTESPERLINE = 40; }
};

// The pixels one call sets, as runs, taken from the trace of a call.
std::vector<bench::PixelRun> traced_runs(const Routine& r) {
    RoutineMachine m;
    m.t.start_trace();
    r.draw(9);
    return bench::runs_from_trace(m.t.trace().entries, BYTES);
}

// Counted per pixel of the figure drawn: the ellipse's passes overlap near
// the diagonals and write some of its pixels twice.
void count_pixels(benchmark::State& state, const std::vector<bench::PixelRun>& runs) {
    const auto pixels = static_cast<double>(bench::distinct_pixel_count(runs));
    state.counters["pixels"] = pixels;
    state.counters["pixel_writes"] = static_cast<double>(bench::pixel_count(runs));
    state.counters["ns_per_pixel"] =
        benchmark::Counter(pixels * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Routine(benchmark::State& state, const Routine& r) {
    const std::vector<bench::PixelRun> runs = traced_runs(r);
    RoutineMachine m;
    std::uint8_t colour = 1;
    for (auto _ : state) {
        r.draw(colour);
        colour = static_cast<std::uint8_t>(colour % 15 + 1);
    }
    count_pixels(state, runs);
}

void BM_PlainRoutine(benchmark::State& state, const Routine& r) {
    const std::vector<bench::PixelRun> runs = traced_runs(r);
    std::vector<std::uint8_t> screen(static_cast<std::size_t>(WIDTH) * HEIGHT);
    for (auto _ : state) {
        bench::paint(runs, screen.data());
        benchmark::DoNotOptimize(screen.data());
        benchmark::ClobberMemory();
    }
    count_pixels(state, runs);
}

} // namespace

int main(int argc, char** argv) {
    std::vector<bench::Ratio> ratios;
    for (const Routine& r : routines()) {
        const std::string emulated = std::string("BM_Routine/") + r.name;
        const std::string plain = std::string("BM_PlainRoutine/") + r.name;
        benchmark::RegisterBenchmark(emulated.c_str(), BM_Routine, r);
        benchmark::RegisterBenchmark(plain.c_str(), BM_PlainRoutine, r);
        ratios.push_back({emulated, plain});
    }
    return bench::run_with_ratios(argc, argv, ratios);
}
