// Keys pressed in the window, as the PC keyboard gives them to the program:
// a character code, or 0 and the scan code for keys without one. Shift,
// Ctrl, Alt and the other modifiers alone are no key; Ctrl+C and Ctrl+Break
// are the break. A few combinations are the host's own (host/keys/host_key.h)
// and never reach the program.
#pragma once

#include "host/keys/host_key.h"
#include "pc/keyboard.h"

#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string_view>
#include <vector>

namespace host {

// What one SDL key-down event means for the program.
struct KeyDown {
    enum class Kind {
        Nothing, // a modifier alone, or a key the PC keyboard has no code for
        Key,     // `key` goes to the keyboard buffer
        Text,    // a character key: its character comes with the text event
                 // that follows (so the host's keyboard layout applies), with
                 // `key.scan` as its scan code
        Break,   // Ctrl+C, Ctrl+Break
        Host,    // `host`: Alt+Enter, Ctrl+F5, Ctrl+Shift+F5, Ctrl+Alt+F5 (with
                 // either Alt key)
    };
    Kind kind = Kind::Nothing;
    pc::Keystroke key{};
    HostKey host = HostKey::ToggleFullscreen; // of Kind::Host only
    bool operator==(const KeyDown& other) const {
        if (kind == Kind::Host) return other.kind == Kind::Host && host == other.host;
        return kind == other.kind && key.ascii == other.key.ascii && key.scan == other.key.scan;
    }
};

// The PC scan code (set 1, as the BIOS reports it) of the key at position
// `scancode` on the keyboard, 0 where it has none.
std::uint8_t pc_scan_code(SDL_Scancode scancode);

KeyDown translate_key_down(SDL_Scancode scancode, SDL_Keycode keycode, std::uint16_t modifiers);

// The keys of a text event (UTF-8). Characters outside printable ASCII have
// no place in the program's character set and are left out. `scan` is the
// scan code of the key that typed them.
std::vector<pc::Keystroke> translate_text(std::string_view utf8, std::uint8_t scan);

// The window's keys for the emulated keyboard. Filled on the window's own
// thread, read on the program's. Keys come only while a window is open:
// in text mode the source counts as ended, so that the end of standard input
// is still the end of all input there.
class WindowKeys final : public pc::KeySource {
public:
    void push(pc::Keystroke key);
    void set_window_open(bool open);
    // Wakes a wait (a break was requested).
    void wake();

    void poll(std::deque<pc::Keystroke>& into, std::size_t room) override;
    void wait(int timeout_ms) override;
    bool ended() const override;

private:
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<pc::Keystroke> keys_;
    std::atomic<bool> window_open_{false};
};

} // namespace host
