// The terminal display's true-pixel pictures: frames of the demo (mode 10h,
// seeded, panning) encoded as whole sixel images, by our encoder and, for
// comparison, by libsixel (its fast and its size policy), at the picture
// sizes of common terminals; the sixel updates a run sends, frame after
// frame; and a kitty update (the rectangles of the virtual screen that
// changed, and the placement moved to the view) through a seeded run as the
// terminal draws it. The scaling is included everywhere. The limit is the
// emulated refresh: 70 frames a second, 14.3 ms.
#include "host/terminal/kitty_encoder.h"
#include "host/terminal/pixel_picture.h"
#include "host/terminal/sixel_encoder.h"
#include "host/terminal/sixel_writer.h"
#include "programs/demo_machine.h"
#include "ratio_report.h"

#include <benchmark/benchmark.h>
#include <sixel.h>

#include <array>
#include <memory>
#include <stdexcept>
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

// libsixel on the scaled picture, set up as a 16-colour encoder would be.
class Libsixel {
public:
    explicit Libsixel(int policy) {
        if (SIXEL_FAILED(sixel_output_new(&output_, collect, this, nullptr)) ||
            SIXEL_FAILED(sixel_dither_new(&dither_, 16, nullptr)))
            throw std::runtime_error("libsixel could not be set up");
        sixel_output_set_8bit_availability(output_, 0);
        sixel_output_set_encode_policy(output_, policy);
        sixel_dither_set_pixelformat(dither_, SIXEL_PIXELFORMAT_PAL8);
        sixel_dither_set_optimize_palette(dither_, 1);
    }
    ~Libsixel() {
        sixel_dither_unref(dither_);
        sixel_output_unref(output_);
    }
    Libsixel(const Libsixel&) = delete;
    Libsixel& operator=(const Libsixel&) = delete;

    void encode(std::vector<std::uint8_t>& pixels, int width, int height,
                const pc::Palette16& palette, std::string& out) {
        std::array<unsigned char, 16 * 3> rgb{};
        for (std::size_t i = 0; i < palette.size(); ++i) {
            rgb[3 * i] = palette[i].r;
            rgb[3 * i + 1] = palette[i].g;
            rgb[3 * i + 2] = palette[i].b;
        }
        sixel_dither_set_palette(dither_, rgb.data());
        target_ = &out;
        if (SIXEL_FAILED(sixel_encode(pixels.data(), width, height, 0, dither_, output_)))
            throw std::runtime_error("libsixel could not encode a frame");
    }

private:
    static int collect(char* data, int size, void* self) {
        static_cast<Libsixel*>(self)->target_->append(data, static_cast<std::size_t>(size));
        return size;
    }
    sixel_output* output_ = nullptr;
    sixel_dither* dither_ = nullptr;
    std::string* target_ = nullptr;
};

template <typename Encode> void encode_frames(benchmark::State& state, Encode encode) {
    const int width = static_cast<int>(state.range(0));
    const int height = width * 3 / 4;
    const auto& frames = demo_frames();
    std::string out;
    std::size_t i = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const pc::Frame& frame = frames[i++ % frames.size()];
        out.clear();
        encode(frame, width, height, out);
        bytes += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes_per_frame"] =
        static_cast<double>(bytes) / static_cast<double>(state.iterations());
}

void BM_Sixel(benchmark::State& state) {
    host::SixelWriter writer;
    encode_frames(state, [&](const pc::Frame& frame, int width, int height, std::string& out) {
        writer.scale(frame.width, frame.height, width, height);
        writer.append(frame, {0, 0, width, height}, out);
    });
}

void libsixel_frames(benchmark::State& state, int policy) {
    Libsixel libsixel(policy);
    std::vector<std::uint8_t> scaled;
    encode_frames(state, [&](const pc::Frame& frame, int width, int height, std::string& out) {
        host::scale_frame(frame, width, height, scaled);
        libsixel.encode(scaled, width, height, frame.palette, out);
    });
}

void BM_LibsixelFast(benchmark::State& state) {
    libsixel_frames(state, SIXEL_ENCODEPOLICY_FAST);
}

void BM_LibsixelSize(benchmark::State& state) {
    libsixel_frames(state, SIXEL_ENCODEPOLICY_SIZE);
}

// What a run sends: every other frame (the terminal is drawn at 30 of the 70
// frames a second), on a terminal of 120 × 40 cells of 10 × 20 pixels
// (a picture of 1040 × 780), the changed rows of cells where the view stood
// still, the whole picture where it moved.
void BM_SixelUpdates(benchmark::State& state) {
    const auto& frames = demo_frames();
    host::SixelEncoder encoder(host::USUAL_CELL);
    std::string out;
    std::size_t i = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        out.clear();
        encoder.encode(frames[i % frames.size()], {120, 40}, out);
        i += 2;
        bytes += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes_per_update"] =
        static_cast<double>(bytes) / static_cast<double>(state.iterations());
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
// virtual screen sent whole at the start of each pass is not timed. With
// root-frame edits, as kitty gets them, or without, as other terminals do.
void kitty_update(benchmark::State& state, host::KittyEdits edits) {
    const auto& updates = kitty_updates();
    std::unique_ptr<host::KittyEncoder> kitty;
    const host::TerminalSize size{120, 40};
    std::string out;
    std::size_t i = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        if (i % updates.size() == 0) {
            state.PauseTiming();
            kitty = std::make_unique<host::KittyEncoder>(host::CellPixels{10, 20}, edits);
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

void BM_KittyUpdate(benchmark::State& state) {
    kitty_update(state, host::KittyEdits::RootFrame);
}

void BM_KittyUpdateWithoutEdits(benchmark::State& state) {
    kitty_update(state, host::KittyEdits::None);
}

// The emulated refresh, as a benchmark of its own to set figures beside.
void BM_RefreshPeriod(benchmark::State& state) {
    for (auto _ : state) state.SetIterationTime(1.0 / 70.0);
}

} // namespace

// 640: one to one; 800 and 1280: an 80- or 160-column xterm of 8 × 16 cells;
// 1040: 120 × 40 cells of 10 × 20; 1920: the widest picture drawn.
#define PICTURE_SIZES Arg(640)->Arg(800)->Arg(1040)->Arg(1280)->Arg(1920)
BENCHMARK(BM_Sixel)->PICTURE_SIZES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibsixelFast)->PICTURE_SIZES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibsixelSize)->PICTURE_SIZES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SixelUpdates)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KittyUpdate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KittyUpdateWithoutEdits)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshPeriod)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Named as Google Benchmark reports it.
    const std::string refresh = "BM_RefreshPeriod/iterations:10/manual_time";
    std::vector<bench::Ratio> ratios;
    for (const char* encoder : {"BM_Sixel", "BM_LibsixelFast", "BM_LibsixelSize"})
        for (const char* width : {"640", "800", "1040", "1280", "1920"})
            ratios.push_back({std::string(encoder) + '/' + width, refresh, 1.0});
    ratios.push_back({"BM_SixelUpdates", refresh, 1.0});
    ratios.push_back({"BM_KittyUpdate", refresh, 1.0});
    ratios.push_back({"BM_KittyUpdateWithoutEdits", refresh, 1.0});
    // Ours against libsixel's fast policy, the one the display used before:
    // at most half its time.
    for (const char* width : {"640", "800", "1040", "1280", "1920"})
        ratios.push_back(
            {std::string("BM_Sixel/") + width, std::string("BM_LibsixelFast/") + width, 0.5});
    return bench::run_with_ratios(argc, argv, ratios);
}
