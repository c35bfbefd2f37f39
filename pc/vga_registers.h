// Register indexes and bits of the VGA that the adapter model decodes.
#pragma once

#include <cstdint>

namespace pc::vga_reg {

// Ports (colour addresses; the CRTC and status move to 3Bxh when Misc bit 0 is clear).
inline constexpr std::uint16_t ATTR_INDEX = 0x3C0;
inline constexpr std::uint16_t ATTR_DATA_READ = 0x3C1;
inline constexpr std::uint16_t MISC_WRITE = 0x3C2;
inline constexpr std::uint16_t INPUT_STATUS_0 = 0x3C2;
inline constexpr std::uint16_t SUBSYSTEM_ENABLE = 0x3C3;
inline constexpr std::uint16_t SEQ_INDEX = 0x3C4;
inline constexpr std::uint16_t SEQ_DATA = 0x3C5;
inline constexpr std::uint16_t DAC_MASK = 0x3C6;
inline constexpr std::uint16_t DAC_READ_INDEX = 0x3C7;
inline constexpr std::uint16_t DAC_WRITE_INDEX = 0x3C8;
inline constexpr std::uint16_t DAC_DATA = 0x3C9;
inline constexpr std::uint16_t FEATURE_READ = 0x3CA;
inline constexpr std::uint16_t MISC_READ = 0x3CC;
inline constexpr std::uint16_t GC_INDEX = 0x3CE;
inline constexpr std::uint16_t GC_DATA = 0x3CF;
inline constexpr std::uint16_t CRTC_INDEX_COLOUR = 0x3D4;
inline constexpr std::uint16_t CRTC_DATA_COLOUR = 0x3D5;
inline constexpr std::uint16_t STATUS_1_COLOUR = 0x3DA;
inline constexpr std::uint16_t CRTC_INDEX_MONO = 0x3B4;
inline constexpr std::uint16_t CRTC_DATA_MONO = 0x3B5;
inline constexpr std::uint16_t STATUS_1_MONO = 0x3BA;

// Sequencer
inline constexpr int SEQ_CLOCKING_MODE = 0x01;
inline constexpr int SEQ_MAP_MASK = 0x02;
inline constexpr int SEQ_COUNT = 5;
// The one sequencer register whose writes change the scan timing, so the
// adapter itself must see them; the rest may be written straight to the core.
// `index` as written to the index port (the sequencer decodes three bits).
constexpr bool seq_write_retimes(int index) {
    return (index & 0x07) == SEQ_CLOCKING_MODE;
}

// Graphics controller
inline constexpr int GC_SET_RESET = 0x00;
inline constexpr int GC_ENABLE_SET_RESET = 0x01;
inline constexpr int GC_COLOR_COMPARE = 0x02;
inline constexpr int GC_ROTATE_FUNCTION = 0x03;
inline constexpr int GC_READ_MAP = 0x04;
inline constexpr int GC_MODE = 0x05;
inline constexpr int GC_MISC = 0x06;
inline constexpr int GC_COLOR_DONT_CARE = 0x07;
inline constexpr int GC_BIT_MASK = 0x08;
inline constexpr int GC_COUNT = 9;

// CRT controller
inline constexpr int CRTC_HTOTAL = 0x00;
inline constexpr int CRTC_HDISPLAY_END = 0x01;
inline constexpr int CRTC_VTOTAL = 0x06;
inline constexpr int CRTC_OVERFLOW = 0x07;
inline constexpr int CRTC_MAX_SCAN_LINE = 0x09;
inline constexpr int CRTC_START_HIGH = 0x0C;
inline constexpr int CRTC_START_LOW = 0x0D;
inline constexpr int CRTC_VRETRACE_START = 0x10;
inline constexpr int CRTC_VRETRACE_END = 0x11;
inline constexpr int CRTC_VDISPLAY_END = 0x12;
inline constexpr int CRTC_OFFSET = 0x13;
inline constexpr int CRTC_UNDERLINE = 0x14;
inline constexpr int CRTC_MODE_CONTROL = 0x17;
inline constexpr int CRTC_LINE_COMPARE = 0x18;
inline constexpr int CRTC_COUNT = 0x19;

// Attribute controller
inline constexpr int ATTR_MODE_CONTROL = 0x10;
inline constexpr int ATTR_OVERSCAN = 0x11;
inline constexpr int ATTR_PLANE_ENABLE = 0x12;
inline constexpr int ATTR_PEL_PANNING = 0x13;
inline constexpr int ATTR_COLOR_SELECT = 0x14;
inline constexpr int ATTR_COUNT = 0x15;
inline constexpr std::uint8_t ATTR_PALETTE_SOURCE = 0x20;

// Input status 1
inline constexpr std::uint8_t STATUS_DISPLAY_INACTIVE = 0x01;
inline constexpr std::uint8_t STATUS_VRETRACE = 0x08;

} // namespace pc::vga_reg
