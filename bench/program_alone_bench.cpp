// The demo frame of demo_frame_bench with the program built against
// bench/program_alone/pc/pc.h: the same code, calls and arithmetic, but
// every port write and video-memory access hands over its arguments and
// does nothing. What it costs is the program's own share of the emulated
// frame, the part no model of the VGA can take away; compare it with
// BM_DemoFrame and BM_PlainFrame of demo_frame_bench.
//
// The status reads of SETVIEWPOSITION, the mode set and the rest of the
// run-time library are the real ones, so the frames advance as in the demo.
#include "demo_run.h"
#include "ratio_report.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

// Timed as BM_DemoFrame is: the retrace wait left out. The loop is written
// out again rather than shared through demo_run.h: a shared template changed
// what the compiler inlined into the timed frame and moved BM_DemoFrame by
// some 4 us, so each benchmark keeps its own copy.
void BM_ProgramAlone(benchmark::State& state) {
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

void frame_args(benchmark::internal::Benchmark* b) {
    b->ArgNames({"mode", "slugs"});
    for (const int mode : {0x0D, 0x10, 0x12})
        for (const int slugs : {6, 20}) b->Args({mode, slugs});
    b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_ProgramAlone)->Apply(frame_args)->UseManualTime();

} // namespace

int main(int argc, char** argv) {
    return bench::run_with_ratios(argc, argv, {});
}
