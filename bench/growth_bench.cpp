// How a demo frame's cost grows with the number of slugs and their size:
// one whole frame through the emulated VGA, timed in its three parts, with
// what each part does counted on a traced run of the same frames.
//
//   contacts  FINDCOLLISIONS: the two steps of every slug and the contact
//             tests, up to n - 1 box tests (FINDHIT) for each of n slugs
//   slugs     ERASEBALL and DRAWBALL of every slug: the ellipses' spans,
//             each a LINE of read-modify-writes through the Bit Mask
//   rest      the view, the wait for the retrace (the adapter scans out the
//             frame there), and the diagonals one frame in ten
//
// Every run times the same frames: WARM_UP frames of the demo loop, then
// FRAMES frames one by one. With large slugs the frames are far from alike
// (slugs jam against each other and the walls, and those outside the arena
// are not drawn), so a run over other frames would give other figures; on
// the virtual clock the frames are the same whatever the host's speed.
//
// After the benchmarks the program prints two tables: microseconds per
// frame by slugs and slug size for each mode, and for each setting the
// parts and the counts per frame: sections drawn, FINDHIT calls, and of the
// slugs' erasing and drawing its LINE spans (as runs of pixels on a row),
// video-memory writes (one per byte a span covers, each after a read of the
// same byte) and port writes. With repetitions the times are the medians.
#include "demo_run.h"
#include "plain_runs.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint64_t WARM_UP = 1000;
constexpr int FRAMES = 3000;

constexpr int MODES[] = {0x0D, 0x10, 0x12};
constexpr int SLUG_COUNTS[] = {1, 6, 10, 20};
constexpr std::pair<int, int> SIZES[] = {{7, 6}, {20, 20}, {50, 50}, {100, 100}};

using Setting = std::tuple<int, int, int, int>; // mode, slugs, width, height

struct Parts {
    double contacts_us = 0;
    double slugs_us = 0;
    double rest_us = 0;
    double frame_us() const { return contacts_us + slugs_us + rest_us; }
};

struct Counts {
    double drawn = 0;
    double contact_tests = 0;
    double spans = 0;
    double pixels = 0;
    double memory_writes = 0;
    double port_writes = 0;
};

// Filled as the benchmarks run, printed at the end: each repetition's parts,
// and the counts (the same frames every time, so counted once).
std::map<Setting, std::vector<Parts>> timings;
std::map<Setting, Counts> counts;

std::unique_ptr<bench::DemoRun> start(const Setting& s) {
    const auto [mode, slugs, width, height] = s;
    return std::make_unique<bench::DemoRun>(static_cast<std::uint8_t>(mode), slugs, 1, WARM_UP,
                                            std::to_string(width), std::to_string(height));
}

// The FINDHIT calls FINDCOLLISIONS is about to make: its own loops over the
// positions after the first step, with the slug table put back afterwards.
int contact_tests() {
    const BALLRECARRAY saved = BALLS;
    for (std::int16_t I = 1; I <= BALLPTR; ++I) MOVEBALL(I);
    int tests = 0;
    for (std::int16_t I = 1; I <= BALLPTR; ++I) {
        const BALLREC& BALL = BALLS[I];
        if (BALL.X <= X1 || std::int32_t{BALL.X} + SIZEX >= X2 || BALL.Y <= Y1 ||
            std::int32_t{BALL.Y} + SIZEY >= Y2)
            continue;
        for (std::int16_t J = 1; J <= BALLPTR; ++J) {
            if (J == I) continue;
            ++tests;
            if (FINDHIT(BALL.X, BALL.Y, J) != NOTHING) break;
        }
    }
    BALLS = saved;
    return tests;
}

// The frames of a run, traced: the trace turns the inline accesses off, so
// this is a run of its own, never timed.
Counts count(const Setting& s) {
    const std::unique_ptr<bench::DemoRun> demo = start(s);
    pc::IoTrace& trace = demo->machine().trace();
    trace.enabled = true;
    Counts c;
    for (int f = 0; f < FRAMES; ++f) {
        trace.clear();
        c.contact_tests += contact_tests();
        FINDCOLLISIONS();
        for (std::int16_t I = 1; I <= BALLPTR; ++I) {
            c.drawn += INARENA(BALLS[I].X, BALLS[I].Y) ? 1 : 0;
            ERASEBALL(I);
            DRAWBALL(I);
        }
        // The slugs' drawing alone: the diagonals are not in these counts.
        const std::vector<bench::PixelRun> runs =
            bench::runs_from_trace(trace.entries, BYTESPERLINE);
        c.spans += static_cast<double>(runs.size());
        c.pixels += static_cast<double>(bench::pixel_count(runs));
        for (const pc::TraceEntry& e : trace.entries) {
            if (e.access == pc::Access::PortOut) c.port_writes += 1;
            if (e.access == pc::Access::PortOutWord) c.port_writes += 2;
            if (e.access == pc::Access::MemWrite) c.memory_writes += 1;
        }
        const XYREC v = bench::DemoRun::view();
        SETVIEWPOSITION(v.X, v.Y);
        demo->diagonals();
    }
    for (double* v :
         {&c.drawn, &c.contact_tests, &c.spans, &c.pixels, &c.memory_writes, &c.port_writes})
        *v /= FRAMES;
    return c;
}

void BM_Growth(benchmark::State& state) {
    const Setting s{static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                    static_cast<int>(state.range(2)), static_cast<int>(state.range(3))};
    if (!counts.contains(s)) counts[s] = count(s);

    const std::unique_ptr<bench::DemoRun> demo = start(s);
    Parts sum;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        FINDCOLLISIONS();
        const auto t1 = Clock::now();
        for (std::int16_t I = 1; I <= BALLPTR; ++I) {
            ERASEBALL(I);
            DRAWBALL(I);
        }
        const auto t2 = Clock::now();
        const XYREC v = bench::DemoRun::view();
        SETVIEWPOSITION(v.X, v.Y);
        demo->diagonals();
        const auto t3 = Clock::now();
        sum.contacts_us += std::chrono::duration<double, std::micro>(t1 - t0).count();
        sum.slugs_us += std::chrono::duration<double, std::micro>(t2 - t1).count();
        sum.rest_us += std::chrono::duration<double, std::micro>(t3 - t2).count();
        state.SetIterationTime(std::chrono::duration<double>(t3 - t0).count());
    }
    const double n = static_cast<double>(state.iterations());
    timings[s].push_back({sum.contacts_us / n, sum.slugs_us / n, sum.rest_us / n});

    const Counts& c = counts[s];
    state.counters["contacts_us"] = sum.contacts_us / n;
    state.counters["slugs_us"] = sum.slugs_us / n;
    state.counters["rest_us"] = sum.rest_us / n;
    state.counters["drawn"] = c.drawn;
    state.counters["findhit"] = c.contact_tests;
    state.counters["spans"] = c.spans;
    state.counters["mem_writes"] = c.memory_writes;
}

void growth_args(benchmark::internal::Benchmark* b) {
    b->ArgNames({"mode", "slugs", "width", "height"});
    for (const int mode : MODES)
        for (const int slugs : SLUG_COUNTS)
            for (const auto& [width, height] : SIZES) b->Args({mode, slugs, width, height});
    b->Unit(benchmark::kMicrosecond);
    b->Iterations(FRAMES);
}

BENCHMARK(BM_Growth)->Apply(growth_args)->UseManualTime();

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

Parts median_parts(const std::vector<Parts>& runs) {
    std::vector<double> contacts;
    std::vector<double> slugs;
    std::vector<double> rest;
    for (const Parts& p : runs) {
        contacts.push_back(p.contacts_us);
        slugs.push_back(p.slugs_us);
        rest.push_back(p.rest_us);
    }
    return {median(contacts), median(slugs), median(rest)};
}

// The frame's median over the repetitions (not the sum of the parts'
// medians).
double median_frame(const std::vector<Parts>& runs) {
    std::vector<double> frames;
    for (const Parts& p : runs) frames.push_back(p.frame_us());
    return median(frames);
}

void print_tables() {
    if (timings.empty()) return;
    std::printf("\nMicroseconds per frame (frames %llu to %llu of the demo; median of %zu):\n",
                static_cast<unsigned long long>(WARM_UP + 1),
                static_cast<unsigned long long>(WARM_UP + FRAMES), timings.begin()->second.size());
    for (const int mode : MODES) {
        bool any = false;
        for (const auto& [s, runs] : timings) any = any || std::get<0>(s) == mode;
        if (!any) continue;
        std::printf("\n| mode %02Xh: slugs |", mode);
        for (const auto& [w, h] : SIZES) std::printf(" %d x %d |", w, h);
        std::printf("\n|---|");
        for (std::size_t i = 0; i < std::size(SIZES); ++i) std::printf("---|");
        std::printf("\n");
        for (const int slugs : SLUG_COUNTS) {
            std::printf("| %d |", slugs);
            for (const auto& [w, h] : SIZES) {
                const auto t = timings.find({mode, slugs, w, h});
                if (t == timings.end())
                    std::printf(" |");
                else
                    std::printf(" %.1f |", median_frame(t->second));
            }
            std::printf("\n");
        }
    }
    std::printf(
        "\n| mode | slugs | size | frame us | contacts us | slugs us | rest us | drawn | "
        "FINDHIT | spans | pixel writes | memory writes | port writes | slugs ns per memory "
        "write |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (const auto& [s, runs] : timings) {
        const auto [mode, slugs, w, h] = s;
        const Parts p = median_parts(runs);
        const Counts& c = counts[s];
        std::printf("| %02Xh | %d | %d x %d | %.1f | %.2f | %.1f | %.1f | %.1f | %.0f | %.0f | "
                    "%.0f | %.0f | %.0f | %.2f |\n",
                    mode, slugs, w, h, median_frame(runs), p.contacts_us, p.slugs_us, p.rest_us,
                    c.drawn, c.contact_tests, c.spans, c.pixels, c.memory_writes, c.port_writes,
                    c.memory_writes > 0 ? 1000 * p.slugs_us / c.memory_writes : 0.0);
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    print_tables();
    return 0;
}
