// The PC keyboard's scan codes for the keys that have no character code,
// with the codes of their Shift, Ctrl and Alt forms: what both the terminal
// and the window hand the program for such a key.
#pragma once

#include <cstdint>

namespace host {

namespace scan {
inline constexpr std::uint8_t SHIFT_TAB = 0x0F;
inline constexpr std::uint8_t F1 = 0x3B; // F1 to F10 are 3Bh to 44h
inline constexpr std::uint8_t HOME = 0x47;
inline constexpr std::uint8_t UP = 0x48;
inline constexpr std::uint8_t PAGE_UP = 0x49;
inline constexpr std::uint8_t LEFT = 0x4B;
inline constexpr std::uint8_t CENTRE = 0x4C; // keypad 5
inline constexpr std::uint8_t RIGHT = 0x4D;
inline constexpr std::uint8_t END = 0x4F;
inline constexpr std::uint8_t DOWN = 0x50;
inline constexpr std::uint8_t PAGE_DOWN = 0x51;
inline constexpr std::uint8_t INSERT = 0x52;
inline constexpr std::uint8_t DELETE = 0x53;
inline constexpr std::uint8_t F11 = 0x85;
inline constexpr std::uint8_t F12 = 0x86;
} // namespace scan

// F1 (n = 0) to F12 (n = 11): the BIOS gives each combination its own code,
// Ctrl taking precedence over Alt over Shift.
constexpr std::uint8_t function_key_scan(int n, bool shift, bool ctrl, bool alt) {
    const std::uint8_t f1 = ctrl ? 0x5E : alt ? 0x68 : shift ? 0x54 : scan::F1;
    const std::uint8_t f11 = ctrl ? 0x89 : alt ? 0x8B : shift ? 0x87 : scan::F11;
    return static_cast<std::uint8_t>(n < 10 ? f1 + n : f11 + (n - 10));
}

// A cursor or editing key and the codes of its Ctrl and Alt forms (0 where
// the keyboard has none of its own, and the plain code is given).
struct CursorCodes {
    std::uint8_t plain, ctrl, alt;
    constexpr std::uint8_t with(bool ctrl_held, bool alt_held) const {
        if (ctrl_held && ctrl != 0) return ctrl;
        if (alt_held && alt != 0) return alt;
        return plain;
    }
};

namespace cursor {
inline constexpr CursorCodes UP{scan::UP, 0x8D, 0x98};
inline constexpr CursorCodes DOWN{scan::DOWN, 0x91, 0xA0};
inline constexpr CursorCodes LEFT{scan::LEFT, 0x73, 0x9B};
inline constexpr CursorCodes RIGHT{scan::RIGHT, 0x74, 0x9D};
inline constexpr CursorCodes HOME{scan::HOME, 0x77, 0x97};
inline constexpr CursorCodes END{scan::END, 0x75, 0x9F};
inline constexpr CursorCodes PAGE_UP{scan::PAGE_UP, 0x84, 0x99};
inline constexpr CursorCodes PAGE_DOWN{scan::PAGE_DOWN, 0x76, 0xA1};
inline constexpr CursorCodes INSERT{scan::INSERT, 0x92, 0xA2};
inline constexpr CursorCodes DELETE{scan::DELETE, 0x93, 0xA3};
inline constexpr CursorCodes CENTRE{scan::CENTRE, 0x8F, 0};
} // namespace cursor

} // namespace host
