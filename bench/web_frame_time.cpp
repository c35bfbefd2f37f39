// The time of one demo frame with 20 slugs (mode 0Dh, the other answers at
// their defaults), the program alone on a virtual clock with nothing shown:
// built natively and to WebAssembly (scripts/web.sh bench) to set the two
// side by side. Prints the milliseconds a frame, from a run of N frames
// less a run of none, so that the dialogue and mode sets are left out.
#include "PROGRAMS/program.h"
#include "host/keys/frame_limit.h"
#include "pc/clock.h"
#include "pc/machine.h"
#include "pc/program_exit.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

class Discard final : public pc::ConsoleOutput {
public:
    bool write(std::string_view) override { return true; }
    bool clear_screen() override { return true; }
};

double run_ms(std::uint64_t frames) {
    RESETPROGRAMSTATE();
    pc::VirtualClock clock;
    pc::NullDisplay display;
    Discard output;
    pc::Machine machine(clock, display, output);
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
    const double none = run_ms(0);
    const double all = run_ms(frames);
    std::printf("%.6f\n", (all - none) / static_cast<double>(frames));
    return 0;
}
