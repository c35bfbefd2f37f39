// Turning the bytes of a host input stream into PC keystrokes.
#pragma once

#include "host/keys/pc_scan_codes.h"
#include "pc/keyboard.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace host {

using KeyClock = std::chrono::steady_clock;

// A terminal's keys: Enter (CR or LF) is 13, Backspace (DEL) is 8, escape
// sequences of the cursor, editing and function keys become 0 and the PC
// scan code, with Shift, Ctrl and Alt where the PC keyboard has a code for
// the combination. Sequences it does not know are dropped whole. An ESC with
// nothing after it for ESCAPE_PAUSE is the Esc key.
class TerminalKeyDecoder {
public:
    static constexpr std::chrono::milliseconds ESCAPE_PAUSE{30};

    // Bytes that arrived at `now`.
    void feed(std::string_view bytes, KeyClock::time_point now, std::deque<pc::Keystroke>& out);
    // Gives up on an escape sequence that has not continued since ESCAPE_PAUSE.
    void flush_if_paused(KeyClock::time_point now, std::deque<pc::Keystroke>& out);
    // End of input: whatever is pending comes out as plain keys.
    void flush(std::deque<pc::Keystroke>& out);
    // When flush_if_paused would act, if something is pending.
    std::optional<KeyClock::time_point> pause_deadline() const;

private:
    void take(std::uint8_t byte, std::deque<pc::Keystroke>& out);
    void plain(std::uint8_t byte, std::deque<pc::Keystroke>& out);
    void abandon_sequence(std::deque<pc::Keystroke>& out);

    std::string pending_; // an unfinished escape sequence, ESC first
    KeyClock::time_point last_byte_{};
    bool after_cr_ = false;
};

// The keys of an escape sequence without its ESC ("[A", "OP", "[15;5~"), or
// nothing for one that is not a key.
std::optional<pc::Keystroke> decode_escape_sequence(std::string_view body);

// Keys from a pipe or file: bytes as they are, except that LF is Enter (13)
// and a CR LF pair counts once. A NUL byte and the byte after it are one key
// without a character code, as a PC key read delivers them.
class StreamKeyDecoder {
public:
    void feed(std::string_view bytes, std::deque<pc::Keystroke>& out);
    void flush(std::deque<pc::Keystroke>& out);

private:
    bool after_cr_ = false;
    bool after_nul_ = false;
};

} // namespace host
