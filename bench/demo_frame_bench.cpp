// One whole demo frame through the emulated VGA (contacts, every slug erased
// and drawn, the view, the diagonals one frame in ten), beside the same
// frames' pixels written straight into a plain buffer of one byte per pixel.
//
// BM_DemoFrame leaves out the wait for the retrace: each iteration times the
// frame in two parts, the drawing and view computation up to the call of
// SETVIEWPOSITION, and SETVIEWPOSITION with the rest of the frame. Between
// them, untimed, input status 1 is polled until the retrace begins (the
// first half of SETVIEWPOSITION's own wait, where the adapter scans out the
// frame); what SETVIEWPOSITION then waits for is the end of the retrace, a
// few status reads. BM_DemoFrameWithWait is the whole frame as the demo loop
// runs it, wait and scan-out included.
#include "demo_run.h"
#include "plain_runs.h"
#include "ratio_report.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint8_t BENCH_MODES[] = {0x0D, 0x10, 0x12};
constexpr int SLUG_COUNTS[] = {6, 20};

void BM_DemoFrame(benchmark::State& state) {
    bench::DemoRun demo(static_cast<std::uint8_t>(state.range(0)),
                        static_cast<int>(state.range(1)));
    for (auto _ : state) {
        const auto t0 = Clock::now();
        bench::DemoRun::draw_slugs();
        const XYREC v = bench::DemoRun::view();
        const auto t1 = Clock::now();
        demo.reach_retrace();
        const auto t2 = Clock::now();
        SETVIEWPOSITION(v.X, v.Y);
        demo.diagonals();
        const auto t3 = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>((t1 - t0) + (t3 - t2)).count());
    }
}

void BM_DemoFrameWithWait(benchmark::State& state) {
    bench::DemoRun demo(static_cast<std::uint8_t>(state.range(0)),
                        static_cast<int>(state.range(1)));
    for (auto _ : state) demo.frame();
}

// A hundred consecutive frames of the demo (ten with diagonals), recorded as
// runs of pixels, replayed in turn into a plain screen.
struct RecordedFrames {
    std::vector<std::vector<bench::PixelRun>> frames;
    std::size_t screen_bytes = 0;
    double pixels_per_frame = 0;
    double port_writes_per_frame = 0;
    double memory_accesses_per_frame = 0;
};

RecordedFrames record(std::uint8_t mode, int slugs) {
    constexpr int FRAMES = 100;
    bench::DemoRun demo(mode, slugs);
    pc::IoTrace& trace = demo.machine().trace();
    trace.enabled = true;
    RecordedFrames r;
    std::size_t pixels = 0;
    std::size_t port_writes = 0;
    std::size_t memory = 0;
    for (int f = 0; f < FRAMES; ++f) {
        trace.clear();
        demo.frame();
        r.frames.push_back(bench::runs_from_trace(trace.entries, BYTESPERLINE));
        pixels += bench::pixel_count(r.frames.back());
        for (const pc::TraceEntry& e : trace.entries) {
            if (e.access == pc::Access::PortOut) port_writes += 1;
            if (e.access == pc::Access::PortOutWord) port_writes += 2;
            if (e.access == pc::Access::MemRead || e.access == pc::Access::MemWrite) memory += 1;
        }
    }
    r.screen_bytes = static_cast<std::size_t>(XSIZE) * static_cast<std::size_t>(YSIZE);
    r.pixels_per_frame = static_cast<double>(pixels) / FRAMES;
    r.port_writes_per_frame = static_cast<double>(port_writes) / FRAMES;
    r.memory_accesses_per_frame = static_cast<double>(memory) / FRAMES;
    return r;
}

void BM_PlainFrame(benchmark::State& state) {
    const RecordedFrames r =
        record(static_cast<std::uint8_t>(state.range(0)), static_cast<int>(state.range(1)));
    std::vector<std::uint8_t> screen(r.screen_bytes);
    std::size_t f = 0;
    for (auto _ : state) {
        bench::paint(r.frames[f], screen.data());
        benchmark::DoNotOptimize(screen.data());
        benchmark::ClobberMemory();
        f = (f + 1) % r.frames.size();
    }
    state.counters["pixels"] = r.pixels_per_frame;
    state.counters["port_writes"] = r.port_writes_per_frame;
    state.counters["memory_accesses"] = r.memory_accesses_per_frame;
}

void frame_args(benchmark::internal::Benchmark* b) {
    b->ArgNames({"mode", "slugs"});
    for (const std::uint8_t mode : BENCH_MODES)
        for (const int slugs : SLUG_COUNTS) b->Args({mode, slugs});
    b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_DemoFrame)->Apply(frame_args)->UseManualTime();
BENCHMARK(BM_DemoFrameWithWait)->Apply(frame_args);
BENCHMARK(BM_PlainFrame)->Apply(frame_args);

std::string name(const char* benchmark, int mode, int slugs, const char* suffix = "") {
    return std::string(benchmark) + "/mode:" + std::to_string(mode) +
           "/slugs:" + std::to_string(slugs) + suffix;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<bench::Ratio> ratios;
    for (const std::uint8_t mode : BENCH_MODES) {
        for (const int slugs : SLUG_COUNTS) {
            ratios.push_back({name("BM_DemoFrame", mode, slugs, "/manual_time"),
                              name("BM_PlainFrame", mode, slugs), slugs == 20 ? 3.0 : 0.0});
        }
    }
    return bench::run_with_ratios(argc, argv, ratios);
}
