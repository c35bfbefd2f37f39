// The terminal display's true-pixel pictures: one frame of the demo (mode
// 12h, seeded, panning) scaled and encoded as a sixel image (libsixel) at
// the picture sizes of common terminals, and a kitty update (the rectangles
// of the virtual screen that changed, and the placement moved to the view)
// through a seeded run as the terminal draws it. The limit is the emulated
// refresh: 70 frames a second, 14.3 ms.
#include "host/terminal/kitty_encoder.h"
#include "host/terminal/pixel_picture.h"
#include "host/terminal/sixel_encoder.h"
#include "programs/demo_machine.h"
#include "ratio_report.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Frames 100 to 160 of a seeded run: slugs, trails and the border moving.
const std::vector<pc::Frame>& demo_frames() {
    static const std::vector<pc::Frame> frames = [] {
        std::vector<pc::Frame> kept;
        test::DemoMachine demo(3);
        demo.display.on_present = [&](const pc::Frame& frame, const pc::VideoMemory&) {
            if (frame.number >= 100 && frame.number < 160) kept.push_back(frame);
        };
        demo.answer("", "", "", "", "", '\r', "2");
        demo.run(160);
        return kept;
    }();
    return frames;
}

template <typename Encode> void encode_frames(benchmark::State& state, Encode encode) {
    const int width = static_cast<int>(state.range(0));
    const int height = width * 3 / 4;
    const auto& frames = demo_frames();
    std::vector<std::uint8_t> scaled;
    std::string out;
    std::size_t i = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const pc::Frame& frame = frames[i++ % frames.size()];
        out.clear();
        host::scale_frame(frame, width, height, scaled);
        encode(scaled, width, height, frame.palette, out);
        bytes += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes_per_frame"] =
        static_cast<double>(bytes) / static_cast<double>(state.iterations());
}

void BM_Sixel(benchmark::State& state) {
    host::SixelEncoder sixel;
    encode_frames(state, [&](auto&&... a) { sixel.encode_image(a...); });
}

struct KittyUpdate {
    pc::FrameInfo frame;
    std::shared_ptr<const pc::VideoMemory> memory;
};

// The frames the terminal draws, 30 a second of emulated time, of a seeded
// run of the default answers in mode 10h (the view following the first
// slug), from frame 100 on.
const std::vector<KittyUpdate>& kitty_updates() {
    static const std::vector<KittyUpdate> updates = [] {
        std::vector<KittyUpdate> kept;
        test::DemoMachine demo(3);
        std::uint64_t due = 0;
        demo.display.on_present = [&](const pc::Frame& frame, const pc::VideoMemory& memory) {
            if (frame.number < 100 || frame.ticks < due) return;
            due = frame.ticks + pc::TICKS_PER_SECOND / 30;
            kept.push_back({frame, std::make_shared<const pc::VideoMemory>(memory)});
        };
        demo.answer("", "", "", "", "", '\r', "2");
        demo.run(1500);
        return kept;
    }();
    return updates;
}

// One update each, on a terminal of 120 × 40 cells of 10 × 20 pixels; the
// virtual screen sent whole at the start of each pass is not timed.
void BM_KittyUpdate(benchmark::State& state) {
    const auto& updates = kitty_updates();
    std::unique_ptr<host::KittyEncoder> kitty;
    const host::TerminalSize size{120, 40};
    std::string out;
    std::size_t i = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        if (i % updates.size() == 0) {
            state.PauseTiming();
            kitty = std::make_unique<host::KittyEncoder>(host::CellPixels{10, 20});
            out.clear();
            kitty->encode_from_memory(updates[0].frame, *updates[0].memory, size, out);
            ++i;
            state.ResumeTiming();
        }
        const KittyUpdate& update = updates[i++ % updates.size()];
        out.clear();
        kitty->encode_from_memory(update.frame, *update.memory, size, out);
        bytes += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes_per_update"] =
        static_cast<double>(bytes) / static_cast<double>(state.iterations());
}

// The emulated refresh, as a benchmark of its own to set figures beside.
void BM_RefreshPeriod(benchmark::State& state) {
    for (auto _ : state) state.SetIterationTime(1.0 / 70.0);
}

} // namespace

// 640: one to one; 800 and 1280: an 80- or 160-column xterm of 8 × 16 cells;
// 1920: the widest picture drawn.
BENCHMARK(BM_Sixel)->Arg(640)->Arg(800)->Arg(1280)->Arg(1920)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KittyUpdate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshPeriod)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return bench::run_with_ratios(argc, argv,
                                  {
                                      {"BM_Sixel/640", "BM_RefreshPeriod", 1.0},
                                      {"BM_Sixel/800", "BM_RefreshPeriod", 1.0},
                                      {"BM_Sixel/1280", "BM_RefreshPeriod", 1.0},
                                      {"BM_Sixel/1920", "BM_RefreshPeriod", 1.0},
                                      {"BM_KittyUpdate", "BM_RefreshPeriod", 1.0},
                                  });
}
