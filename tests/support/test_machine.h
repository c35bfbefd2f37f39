// A machine for tests: virtual clock, no display, console text captured in a
// string, bound for pc/pc.h on construction.
#pragma once

#include "pc/clock.h"
#include "pc/console.h"
#include "pc/display.h"
#include "pc/machine.h"

#include <string>
#include <string_view>

namespace test {

class CapturedOutput final : public pc::ConsoleOutput {
public:
    std::string text;
    int clears = 0;
    bool fail_writes = false;

    bool write(std::string_view s) override {
        if (fail_writes) return false;
        text.append(s);
        return true;
    }
    bool clear_screen() override {
        ++clears;
        return !fail_writes;
    }
};

// Asks every frame for its pixels, as a display that shows them does: the
// adapter scans a frame out only when asked (for last_frame()).
class ScanningDisplay final : public pc::Display {
public:
    void mode_changed(const pc::ModeInfo&) override {}
    void present(const pc::PresentedFrame& frame) override { (void)frame.frame(); }
};

struct TestMachine {
    pc::VirtualClock clock;
    pc::NullDisplay display;
    CapturedOutput output;
    pc::Machine machine{clock, display, output};

    TestMachine() { machine.bind(); }

    // A graphics mode set straight through the BIOS, as the program's SETMODE would.
    void set_mode(std::uint8_t mode) { machine.set_video_mode(mode); }
    pc::VgaAdapter& vga() { return machine.vga(); }
    pc::IoTrace& trace() { return machine.trace(); }
    void start_trace() {
        machine.trace().clear();
        machine.trace().enabled = true;
    }
};

} // namespace test
