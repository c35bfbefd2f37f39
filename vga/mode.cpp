// Video mode, line width and the panned view: the BIOS mode set, the CRT
// controller's Offset register, and the start address and pel panning written
// just after a vertical retrace has ended.
#include "vga/vga.h"

#include "pc/pc.h"

#include <cstdint>

std::int16_t BYTESPERLINE = 40;

namespace {

constexpr std::uint16_t CRTC_INDEX = 0x3D4;
constexpr std::uint16_t CRTC_DATA = 0x3D5;
constexpr std::uint16_t INPUT_STATUS_1 = 0x3DA;
constexpr std::uint16_t ATTRIBUTE = 0x3C0;

constexpr std::uint8_t VERTICAL_RETRACE = 0x08;

constexpr std::uint8_t CRTC_START_HIGH = 0x0C;
constexpr std::uint8_t CRTC_START_LOW = 0x0D;
constexpr std::uint8_t CRTC_OFFSET = 0x13;
// Horizontal Pel Panning (13h) with the palette address source bit (20h) set,
// so that addressing it leaves the display on.
constexpr std::uint8_t ATTRIBUTE_PEL_PANNING = 0x33;

constexpr std::uint16_t MIN_BYTES = 40;
constexpr std::uint16_t MAX_BYTES = 320;

} // namespace

void SETMODE(std::int16_t MODE) {
    pc::Registers regs;
    // AH = 00h (set video mode), AL = the mode; bit 7 of AL asks the BIOS to
    // keep video memory, and is passed on as given.
    regs.ax = static_cast<std::uint16_t>(static_cast<std::uint16_t>(MODE) & 0x00FF);
    pc::int86(0x10, regs);
}

void SETLINELENGTH(std::int16_t BYTES) {
    std::uint16_t bytes = static_cast<std::uint16_t>(BYTES);
    if (bytes < MIN_BYTES) {
        bytes = MIN_BYTES;
    } else if (bytes > MAX_BYTES) {
        bytes = MAX_BYTES;
    }
    // In byte mode one scan line advances the display address by twice the
    // Offset register, so only even widths can be shown. An odd width is made
    // even (rounded down) so that the drawing routines and the display agree.
    const std::uint16_t offset = static_cast<std::uint16_t>(bytes / 2);
    BYTESPERLINE = static_cast<std::int16_t>(offset * 2);
    // Index 13h into 3D4h; the word's high byte (00h) lands in the Offset
    // register until the next write puts the real value there.
    pc::outport(CRTC_INDEX, CRTC_OFFSET);
    pc::outport(CRTC_DATA, offset);
}

void RETRACE() {
    while ((pc::inportb(INPUT_STATUS_1) & VERTICAL_RETRACE) == 0) {}
    while ((pc::inportb(INPUT_STATUS_1) & VERTICAL_RETRACE) != 0) {}
    pc::disable();
}

void SETVIEWPOSITION(std::int16_t X, std::int16_t Y) {
    // All arithmetic before the wait, so that only register writes follow the
    // end of the retrace. The start address wraps at 64 KiB like the CRTC's.
    const auto pan = static_cast<std::uint8_t>(static_cast<std::uint16_t>(X) & 7);
    const std::uint32_t row = std::uint32_t{static_cast<std::uint16_t>(Y)} *
                              std::uint32_t{static_cast<std::uint16_t>(BYTESPERLINE)};
    const auto start = static_cast<std::uint16_t>(row + (static_cast<std::uint16_t>(X) >> 3));

    // The CRTC latches the start address at the start of the next retrace, so
    // both bytes written once this one has ended come into force together.
    // Called during a retrace, only its end is waited for.
    while ((pc::inportb(INPUT_STATUS_1) & VERTICAL_RETRACE) == 0) {}
    while ((pc::inportb(INPUT_STATUS_1) & VERTICAL_RETRACE) != 0) {}
    pc::disable();
    // Reading input status 1 puts the attribute flip-flop into the index state.
    static_cast<void>(pc::inportb(INPUT_STATUS_1));
    pc::outport(CRTC_INDEX, static_cast<std::uint16_t>((start & 0xFF00) | CRTC_START_HIGH));
    pc::outport(CRTC_INDEX, static_cast<std::uint16_t>((start << 8) | CRTC_START_LOW));
    pc::outportb(ATTRIBUTE, ATTRIBUTE_PEL_PANNING);
    pc::outportb(ATTRIBUTE, pan);
    pc::enable();
}
