// The main of every benchmark program: runs the benchmarks as Google
// Benchmark does, then prints each figure beside its limit, both measured in
// this run, as a ratio (and against the target ratio where there is one).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench {

struct Ratio {
    std::string figure; // benchmark name, e.g. "BM_ScanOutXrgb/13"
    std::string limit;  // the benchmark it is measured against
    double target = 0;  // the most the ratio may be; 0 for none
};

// Keeps the time per iteration of every run it shows: the median when the
// benchmarks were repeated, otherwise the single run.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const std::string name = run.run_name.str();
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median") medians_[name] = ns_per_iteration(run);
            } else {
                singles_[name] = ns_per_iteration(run);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Nanoseconds per iteration of the named benchmark, or a negative number
    // if it did not run.
    double ns(const std::string& name) const {
        if (const auto m = medians_.find(name); m != medians_.end()) return m->second;
        if (const auto s = singles_.find(name); s != singles_.end()) return s->second;
        return -1;
    }

private:
    static double ns_per_iteration(const Run& run) {
        double scale = 1;
        switch (run.time_unit) {
        case benchmark::kNanosecond:
            break;
        case benchmark::kMicrosecond:
            scale = 1e3;
            break;
        case benchmark::kMillisecond:
            scale = 1e6;
            break;
        case benchmark::kSecond:
            scale = 1e9;
            break;
        }
        return run.GetAdjustedRealTime() * scale;
    }

    std::map<std::string, double> medians_;
    std::map<std::string, double> singles_;
};

inline int run_with_ratios(int argc, char** argv, const std::vector<Ratio>& ratios) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    bool header = false;
    for (const Ratio& r : ratios) {
        const double figure = reporter.ns(r.figure);
        const double limit = reporter.ns(r.limit);
        if (figure < 0 || limit <= 0) continue;
        if (!header) {
            std::printf("\n%-34s %12s   %-26s %12s %8s  %s\n", "figure", "ns", "limit", "ns",
                        "ratio", "target");
            header = true;
        }
        const double ratio = figure / limit;
        std::string verdict;
        if (r.target > 0) {
            char text[48];
            std::snprintf(text, sizeof text, "<= %.1f %s", r.target,
                          ratio <= r.target ? "met" : "NOT MET");
            verdict = text;
        }
        std::printf("%-34s %12.1f   %-26s %12.1f %8.2f  %s\n", r.figure.c_str(), figure,
                    r.limit.c_str(), limit, ratio, verdict.c_str());
    }
    return 0;
}

} // namespace bench
