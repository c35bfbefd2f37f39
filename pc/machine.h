// The emulated PC: the VGA adapter, keyboard, console, generator and the
// interrupt flag, with the I/O trace. One machine is bound at a time for the
// free functions of pc/pc.h; tests create and bind their own.
#pragma once

#include "pc/clock.h"
#include "pc/console.h"
#include "pc/display.h"
#include "pc/generator.h"
#include "pc/io_trace.h"
#include "pc/keyboard.h"
#include "pc/pc.h"
#include "pc/vga_adapter.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace pc {

class Machine {
public:
    Machine(Clock& clock, Display& display, ConsoleOutput& output);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // Makes this machine the one pc/pc.h talks to.
    void bind();
    static Machine& bound();

    VgaAdapter& vga() { return vga_; }
    Keyboard& keyboard() { return keyboard_; }
    Console& console() { return console_; }
    Generator& generator() { return generator_; }
    IoTrace& trace() { return trace_; }
    Clock& clock() { return clock_; }
    Display& display() { return display_; }

    // The program's accesses, recorded in the trace.
    std::uint8_t in(std::uint16_t port);
    void out(std::uint16_t port, std::uint8_t value);
    void out_word(std::uint16_t port, std::uint16_t value);
    std::uint8_t peek(std::uint16_t segment, std::uint16_t offset);
    void poke(std::uint16_t segment, std::uint16_t offset, std::uint8_t value);
    void cli();
    void sti();
    bool interrupts_enabled() const { return interrupts_enabled_; }
    void interrupt(std::uint8_t number, Registers& regs, const SourceSite& at = {});

    // BIOS video mode set (interrupt 10h, function 00h).
    // A failed clear of the console at a text mode set is a run-time error
    // at `at`.
    void set_video_mode(std::uint8_t mode, const SourceSite& at = {});
    // Both as the adapter holds them since the last mode set.
    std::uint8_t video_mode() const { return vga_.mode_number(); }
    ModeInfo mode_info() const;

    // Seeding: from the time of day unless the host fixed a seed.
    void set_fixed_seed(std::optional<std::uint64_t> seed) { fixed_seed_ = seed; }
    void randomize();

    // Called once the program is about to leave a graphics mode for text mode
    // (the host writes its end-of-demo dumps here).
    void set_leaving_graphics_hook(std::function<void()> hook) {
        leaving_graphics_ = std::move(hook);
    }

private:
    Clock& clock_;
    Display& display_;
    VgaAdapter vga_;
    Keyboard keyboard_;
    Console console_;
    Generator generator_;
    IoTrace trace_;
    bool interrupts_enabled_ = true;
    std::optional<std::uint64_t> fixed_seed_;
    std::function<void()> leaving_graphics_;
};

} // namespace pc
