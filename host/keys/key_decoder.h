// Turning the bytes of a host input stream into PC keystrokes.
#pragma once

#include "host/keys/host_key.h"
#include "host/keys/pc_scan_codes.h"
#include "pc/keyboard.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace host {

using KeyClock = std::chrono::steady_clock;

// A terminal's keys: Enter (CR or LF) is 13, Backspace (DEL) is 8, escape
// sequences of the cursor, editing and function keys become 0 and the PC
// scan code, with Shift, Ctrl and Alt where the PC keyboard has a code for
// the combination. Sequences it does not know are dropped whole. An ESC with
// nothing after it for ESCAPE_PAUSE is the Esc key.
//
// The host's keys (Ctrl+F5, Ctrl+Shift+F5, Ctrl+Alt+F5, Alt+Enter; see
// decode_host_key) never reach the PC: they go to the host key handler, if
// one is set, and are dropped otherwise. Alt sent as an ESC before the key
// counts as Alt for them; for any other key that ESC stays the Esc key, as it
// always was.
class TerminalKeyDecoder {
public:
    static constexpr std::chrono::milliseconds ESCAPE_PAUSE{30};

    // Called, on the thread that feeds the decoder, for each host key.
    void set_host_key_handler(HostKeyHandler handler) { host_keys_ = std::move(handler); }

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

    void complete_sequence(std::string_view body, bool alt_prefix, std::deque<pc::Keystroke>& out);

    std::string pending_; // an unfinished escape sequence, ESC first (two for an Alt prefix)
    HostKeyHandler host_keys_;
    KeyClock::time_point last_byte_{};
    bool after_cr_ = false;
};

// The host key an escape sequence without its ESC stands for: Ctrl+F5
// ("[15;5~", rxvt's "[15^") saves a screenshot, Ctrl+Shift+F5 ("[15;6~") and
// Ctrl+Alt+F5 ("[15;7~", or Ctrl+F5 after an Alt prefix) start or stop a
// recording, Alt+Enter in the "CSI u" and modifyOtherKeys forms ("[13;3u",
// "[27;3;13~") toggles fullscreen. Meta counts as Alt; with Shift held
// Alt+Enter is no host key.
std::optional<HostKey> decode_host_key(std::string_view body, bool alt_prefix);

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
