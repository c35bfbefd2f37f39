// The time of one demo frame with 20 slugs (mode 0Dh, the other answers at
// their defaults) on a virtual clock, every frame scanned out as the page
// scans it (and the program alone, nothing shown, with `alone`): built
// natively and to WebAssembly (scripts/web.sh bench) to set the two side by
// side. Prints the milliseconds a frame, from a run of N frames less a run
// of none, so that the dialogue and mode sets are left out.
#include "PROGRAMS/program.h"
#include "host/keys/frame_limit.h"
#include "pc/clock.h"
#include "pc/machine.h"
#include "pc/program_exit.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

class Discard final : public pc::ConsoleOutput {
public:
    bool write(std::string_view) override { return true; }
    bool clear_screen() override { return true; }
};

// Asks for each frame's pixels, the scan-out the page has done for every
// frame by the time it draws one.
class Scanned final : public pc::Display {
public:
    void mode_changed(const pc::ModeInfo&) override {}
    void present(const pc::PresentedFrame& frame) override { frame.frame(); }
};

double run_ms(std::uint64_t frames, bool alone) {
    RESETPROGRAMSTATE();
    pc::VirtualClock clock;
    pc::NullDisplay nothing;
    Scanned scanned;
    Discard output;
    pc::Machine machine(clock, alone ? static_cast<pc::Display&>(nothing) : scanned, output);
    machine.bind();
    machine.set_fixed_seed(1);
    host::FrameLimitKeys frame_limit(frames);
    // Step, width, height, sections: Enter; 20 slugs; no traces; mode 1.
    for (const char c : std::string_view("\r\r\r\r20\r\r1\r"))
        machine.keyboard().push({static_cast<std::uint8_t>(c), 0});
    machine.keyboard().add_source(frame_limit);
    const auto start = std::chrono::steady_clock::now();
    try {
        VGAPAN();
    } catch (const pc::ProgramExit&) {}
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

} // namespace

int main(int argc, char** argv) {
    const std::uint64_t frames = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 20000;
    const bool alone = argc > 2 && std::strcmp(argv[2], "alone") == 0;
    const double none = run_ms(0, alone);
    const double all = run_ms(frames, alone);
    std::printf("%.6f\n", (all - none) / static_cast<double>(frames));
    return 0;
}
