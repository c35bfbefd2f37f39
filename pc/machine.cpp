#include "pc/machine.h"

#include "pc/bios.h"
#include "pc/program_exit.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace pc {

namespace {

Machine* bound_machine = nullptr;

constexpr std::uint16_t VGA_FIRST_PORT = 0x3B0;
constexpr std::uint16_t VGA_LAST_PORT = 0x3DF;

bool is_vga_port(std::uint16_t port) {
    return port >= VGA_FIRST_PORT && port <= VGA_LAST_PORT;
}

} // namespace

Machine::Machine(Clock& clock, Display& display, ConsoleOutput& output)
    : clock_(clock), display_(display), vga_(clock), console_(output, keyboard_) {
    vga_.set_display(&display_);
    // The PC comes up in colour text mode, as after the power-on mode set.
    bios_load_mode(vga_, mode_);
}

Machine::~Machine() {
    if (bound_machine == this) bound_machine = nullptr;
}

void Machine::bind() {
    bound_machine = this;
}

Machine& Machine::bound() {
    if (bound_machine == nullptr) {
        std::fputs("vgapan: internal error: no machine is bound\n", stderr);
        std::abort();
    }
    return *bound_machine;
}

std::uint8_t Machine::in(std::uint16_t port) {
    const std::uint8_t value = is_vga_port(port) ? vga_.read_port(port) : 0xFF;
    trace_.record(Access::PortIn, port, value);
    return value;
}

void Machine::out(std::uint16_t port, std::uint8_t value) {
    trace_.record(Access::PortOut, port, value);
    if (is_vga_port(port)) vga_.write_port(port, value);
}

void Machine::out_word(std::uint16_t port, std::uint16_t value) {
    trace_.record(Access::PortOutWord, port, value);
    const auto high_port = static_cast<std::uint16_t>(port + 1);
    if (is_vga_port(port)) vga_.write_port(port, static_cast<std::uint8_t>(value & 0xFF));
    if (is_vga_port(high_port)) vga_.write_port(high_port, static_cast<std::uint8_t>(value >> 8));
}

std::uint8_t Machine::peek(std::uint16_t segment, std::uint16_t offset) {
    if (segment != VIDEO_SEGMENT) return 0xFF; // only the graphics window is decoded
    const std::uint8_t value = vga_.read_memory(offset);
    trace_.record(Access::MemRead, offset, value);
    return value;
}

void Machine::poke(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
    if (segment != VIDEO_SEGMENT) return;
    trace_.record(Access::MemWrite, offset, value);
    vga_.write_memory(offset, value);
}

void Machine::cli() {
    trace_.record(Access::Disable, 0, 0);
    interrupts_enabled_ = false;
}

void Machine::sti() {
    trace_.record(Access::Enable, 0, 0);
    interrupts_enabled_ = true;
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
    mode_ = number;
    display_.mode_changed(mode_info());
    // A text mode set clears the screen and homes the cursor, unless bit 7
    // asks to keep video memory.
    if (to_text && !(mode & 0x80) && !console_.clear_screen())
        console_.fail(RUNTIME_ERROR_WRITE, at);
}

ModeInfo Machine::mode_info() const {
    ModeInfo info;
    info.mode = mode_;
    info.graphics = vga_.graphics_mode();
    const ScanTiming& t = vga_.timing();
    info.width = t.visible_width;
    info.height = t.visible_height;
    info.scan_lines_per_row = t.scan_lines_per_row;
    info.refresh_hz = t.refresh_hz();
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
