// A machine for tests: virtual clock, a display that shows nothing but looks
// at every frame, console text captured in a string, bound for pc/pc.h on
// construction.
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

// Asks for every frame's pixels, as a window does, so that the adapter's
// last_frame() is the frame presented last; with `scans` false it asks for
// none, as a headless run without files.
class ScanningDisplay final : public pc::Display {
public:
    bool scans = true;
    void mode_changed(const pc::ModeInfo&) override {}
    void present(const pc::PresentedFrame& frame) override {
        if (scans) (void)frame.frame();
    }
};

struct TestMachine {
    pc::VirtualClock clock;
    ScanningDisplay display;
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
