#include "pc/machine.h"

#include "pc/bios.h"
#include "pc/program_exit.h"

#include <chrono>
#include <ctime>

namespace pc {

Machine::Machine(Clock& clock, Display& display, ConsoleOutput& output)
    : clock_(clock), display_(display), vga_(clock), console_(output, keyboard_),
      trace_(vga_.core()) {
    vga_.set_display(&display_);
    // The PC comes up in colour text mode, as after the power-on mode set.
    bios_load_mode(vga_, 0x03);
}

void Machine::interrupt(std::uint8_t number, Registers& regs, const SourceSite& at) {
    trace_.record(Access::Interrupt, number, regs.ax);
    if (number == 0x10 && (regs.ax >> 8) == 0x00)
        set_video_mode(static_cast<std::uint8_t>(regs.ax & 0xFF), at);
}

void Machine::set_video_mode(std::uint8_t mode, const SourceSite& at) {
    if (!bios_supports_mode(mode)) return;
    const std::uint8_t number = mode & 0x7F;
    const bool to_text = number == 0x03;
    if (vga_.graphics_mode() && to_text && leaving_graphics_) leaving_graphics_();
    bios_load_mode(vga_, mode);
    display_.mode_changed(mode_info());
    // A text mode set clears the screen and homes the cursor, unless bit 7
    // asks to keep video memory.
    if (to_text && !(mode & 0x80) && !console_.clear_screen())
        console_.fail(RUNTIME_ERROR_WRITE, at);
}

ModeInfo Machine::mode_info() const {
    const DisplayedScreen shown = vga_.displayed();
    ModeInfo info;
    info.mode = shown.mode;
    info.graphics = shown.graphics;
    info.width = shown.width;
    info.height = shown.height;
    info.scan_lines_per_row = shown.scan_lines_per_row;
    info.refresh_hz = vga_.timing().refresh_hz();
    return info;
}

void Machine::randomize() {
    if (fixed_seed_) {
        generator_.seed(*fixed_seed_);
        return;
    }
    // DOS's time of day: hours, minutes, seconds and hundredths, local time.
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    const auto since_second = now - std::chrono::system_clock::from_time_t(t);
    const auto hundredths =
        std::chrono::duration_cast<std::chrono::milliseconds>(since_second).count() / 10;
    generator_.seed(seed_from_time_of_day(local.tm_hour, local.tm_min, local.tm_sec,
                                          static_cast<int>(hundredths)));
}

} // namespace pc
