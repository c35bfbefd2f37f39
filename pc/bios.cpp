// The video BIOS mode set: the register sets of modes 03h, 0Dh, 10h and 12h,
// loaded through the adapter's ports in the order a VGA BIOS uses.
#include "pc/bios.h"

#include "pc/vga_registers.h"

#include <array>
#include <optional>

namespace pc {

using namespace vga_reg;

namespace {

struct ModeRegisters {
    std::uint8_t mode;
    std::uint8_t misc;
    std::array<std::uint8_t, 4> sequencer; // indexes 1 to 4
    std::array<std::uint8_t, CRTC_COUNT> crtc;
    std::array<std::uint8_t, GC_COUNT> graphics;
    std::array<std::uint8_t, ATTR_COUNT> attribute;
    bool cga_dac; // the 200-line modes load the DAC with the CGA-compatible colours
};

// The standard VGA register values of each mode.
constexpr std::array<ModeRegisters, 4> MODES{{
    {0x03,
     0x67,
     {0x00, 0x03, 0x00, 0x02},
     {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
      0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF},
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF},
     {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A,
      0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x0C, 0x00, 0x0F, 0x08, 0x00},
     false},
    {0x0D,
     0x63,
     {0x09, 0x0F, 0x00, 0x06},
     {0x2D, 0x27, 0x28, 0x90, 0x2B, 0x80, 0xBF, 0x1F, 0x00, 0xC0, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x14, 0x00, 0x96, 0xB9, 0xE3, 0xFF},
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0F, 0xFF},
     {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x10, 0x11, 0x12,
      0x13, 0x14, 0x15, 0x16, 0x17, 0x01, 0x00, 0x0F, 0x00, 0x00},
     true},
    {0x10,
     0xA3,
     {0x01, 0x0F, 0x00, 0x06},
     {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x40, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x83, 0x85, 0x5D, 0x28, 0x0F, 0x63, 0xBA, 0xE3, 0xFF},
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0F, 0xFF},
     {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A,
      0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x01, 0x00, 0x0F, 0x00, 0x00},
     false},
    {0x12,
     0xE3,
     {0x01, 0x0F, 0x00, 0x06},
     {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0x0B, 0x3E, 0x00, 0x40, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0xEA, 0x8C, 0xDF, 0x28, 0x00, 0xE7, 0x04, 0xE3, 0xFF},
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0F, 0xFF},
     {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A,
      0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x01, 0x00, 0x0F, 0x00, 0x00},
     false},
}};

const ModeRegisters* find_mode(std::uint8_t mode) {
    for (const ModeRegisters& m : MODES)
        if (m.mode == mode) return &m;
    return nullptr;
}

// DAC colour of entry i, 6 bits a component. The EGA layout: bits 2, 1, 0 are
// red, green and blue at 2/3 intensity, bits 5, 4, 3 add 1/3. The 200-line
// layout: bits 2, 1, 0 the colour, bit 4 the intensity, and brown for 6.
std::array<std::uint8_t, 3> dac_default(int i, bool cga) {
    if (cga) {
        const int colour = i & 7;
        const bool bright = (i & 0x10) != 0;
        const std::uint8_t lo = bright ? 0x15 : 0x00;
        const std::uint8_t hi = bright ? 0x3F : 0x2A;
        std::array<std::uint8_t, 3> rgb{static_cast<std::uint8_t>(colour & 4 ? hi : lo),
                                        static_cast<std::uint8_t>(colour & 2 ? hi : lo),
                                        static_cast<std::uint8_t>(colour & 1 ? hi : lo)};
        if (colour == 6 && !bright) rgb[1] = 0x15;
        return rgb;
    }
    auto component = [i](int primary_bit, int secondary_bit) {
        return static_cast<std::uint8_t>(((i >> primary_bit) & 1) * 0x2A +
                                         ((i >> secondary_bit) & 1) * 0x15);
    };
    return {component(2, 5), component(1, 4), component(0, 3)};
}

} // namespace

bool bios_supports_mode(std::uint8_t mode) {
    return find_mode(mode & 0x7F) != nullptr;
}

bool bios_load_mode(VgaAdapter& vga, std::uint8_t mode) {
    const ModeRegisters* m = find_mode(mode & 0x7F);
    if (m == nullptr) return false;

    // Sequencer held in synchronous reset while the clocks change.
    vga.write_port(SEQ_INDEX, 0x00);
    vga.write_port(SEQ_DATA, 0x01);
    vga.write_port(MISC_WRITE, m->misc);
    for (int i = 0; i < 4; ++i) {
        vga.write_port(SEQ_INDEX, static_cast<std::uint8_t>(i + 1));
        vga.write_port(SEQ_DATA, m->sequencer[static_cast<std::size_t>(i)]);
    }
    vga.write_port(SEQ_INDEX, 0x00);
    vga.write_port(SEQ_DATA, 0x03);

    // Lift the CRTC write protection first, then load every register; the
    // protection bit comes back with Vertical Retrace End, written last.
    vga.write_port(CRTC_INDEX_COLOUR, CRTC_VRETRACE_END);
    vga.write_port(CRTC_DATA_COLOUR, m->crtc[CRTC_VRETRACE_END] & 0x7F);
    for (int i = 0; i < CRTC_COUNT; ++i) {
        if (i == CRTC_VRETRACE_END) continue;
        vga.write_port(CRTC_INDEX_COLOUR, static_cast<std::uint8_t>(i));
        vga.write_port(CRTC_DATA_COLOUR, m->crtc[static_cast<std::size_t>(i)]);
    }
    vga.write_port(CRTC_INDEX_COLOUR, CRTC_VRETRACE_END);
    vga.write_port(CRTC_DATA_COLOUR, m->crtc[CRTC_VRETRACE_END]);

    for (int i = 0; i < GC_COUNT; ++i) {
        vga.write_port(GC_INDEX, static_cast<std::uint8_t>(i));
        vga.write_port(GC_DATA, m->graphics[static_cast<std::size_t>(i)]);
    }

    // The attribute controller: flip-flop to index, load with the palette
    // address source clear (display off), then switch the display on.
    (void)vga.read_port(STATUS_1_COLOUR);
    for (int i = 0; i < ATTR_COUNT; ++i) {
        vga.write_port(ATTR_INDEX, static_cast<std::uint8_t>(i));
        vga.write_port(ATTR_INDEX, m->attribute[static_cast<std::size_t>(i)]);
    }
    vga.write_port(ATTR_INDEX, ATTR_PALETTE_SOURCE);

    vga.write_port(DAC_MASK, 0xFF);
    vga.write_port(DAC_WRITE_INDEX, 0x00);
    for (int i = 0; i < 256; ++i) {
        const auto rgb = i < 64 ? dac_default(i, m->cga_dac) : std::array<std::uint8_t, 3>{0, 0, 0};
        for (const std::uint8_t c : rgb) vga.write_port(DAC_DATA, c);
    }

    // Bit 7 of the mode number keeps video memory as it is.
    if (!(mode & 0x80)) vga.memory().clear();
    vga.set_mode_number(m->mode);
    vga.restart_frame();
    return true;
}

} // namespace pc
