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
// the combination. An ESC with nothing after it for ESCAPE_PAUSE is the Esc
// key.
//
// Whatever else a terminal sends that is no key is taken whole and dropped:
// control sequences it does not know (CSI ... final), and the strings of its
// answers and reports (DCS, OSC, APC, PM and SOS, up to their ST, or BEL for
// OSC), introduced by ESC or by their 8-bit C1 byte, however they are split
// across reads. A C1 byte counts as one only where it does not continue a
// UTF-8 character. CAN and SUB cancel a sequence; an ESC inside a string
// ends it (ESC \ is its ST, any other ESC begins anew). A sequence begun
// that has no byte for STALL is given up and dropped.
//
// The host's keys (Ctrl+F5, Ctrl+Shift+F5, Ctrl+Alt+F5, Alt+Enter; see
// decode_host_key) never reach the PC: they go to the host key handler, if
// one is set, and are dropped otherwise. Alt sent as an ESC before the key
// counts as Alt for them; for any other key that ESC stays the Esc key, as it
// always was.
class TerminalKeyDecoder {
public:
    static constexpr std::chrono::milliseconds ESCAPE_PAUSE{30};
    // While the terminal's answers are awaited, an ESC waits this long for
    // the rest: over a slow link an answer may come a few bytes at a time.
    static constexpr std::chrono::milliseconds ANSWER_PAUSE{500};
    static constexpr std::chrono::milliseconds STALL{1000};

    // Called, on the thread that feeds the decoder, for each host key.
    void set_host_key_handler(HostKeyHandler handler) { host_keys_ = std::move(handler); }

    // The terminal was asked and its answers may still come, up to `until`;
    // the Device Attributes, always the last, end the wait.
    void expect_answers(KeyClock::time_point until) { answers_until_ = until; }
    bool answers_expected(KeyClock::time_point now) const { return now < answers_until_; }

    // Bytes that arrived at `now`.
    void feed(std::string_view bytes, KeyClock::time_point now, std::deque<pc::Keystroke>& out);
    // Settles a sequence that has not continued for its pause: an ESC (with
    // the byte after it, if any) becomes keys, anything longer is dropped.
    void flush_if_paused(KeyClock::time_point now, std::deque<pc::Keystroke>& out);
    // End of input: the same, whatever the time.
    void flush(std::deque<pc::Keystroke>& out);
    // When flush_if_paused would act, if something is pending.
    std::optional<KeyClock::time_point> pause_deadline() const;

private:
    enum class State { Ground, Escape, Csi, Ss3, String, StringEscape };

    void take(std::uint8_t byte, std::deque<pc::Keystroke>& out);
    void ground(std::uint8_t byte, std::deque<pc::Keystroke>& out);
    void escape(std::uint8_t byte, std::deque<pc::Keystroke>& out);
    void csi(std::uint8_t byte, std::deque<pc::Keystroke>& out);
    void string(std::uint8_t byte);
    void plain(std::uint8_t byte, std::deque<pc::Keystroke>& out);
    void begin(State state);
    void drop();
    void abandon_sequence(std::deque<pc::Keystroke>& out);
    // Ends what is pending once it has paused, or at the end of input.
    void settle(std::deque<pc::Keystroke>& out);
    // Only an ESC and the byte after it may still be keys typed.
    bool may_be_keys() const;
    std::chrono::milliseconds pause() const;

    void complete_sequence(std::string_view body, bool alt_prefix, std::deque<pc::Keystroke>& out);

    State state_ = State::Ground;
    // The sequence so far, ESC first (two for an Alt prefix), a C1
    // introducer as its ESC form; a CSI only up to the longest key.
    std::string pending_;
    bool c1_ = false;       // introduced by a C1 byte: no key typed
    bool overlong_ = false; // longer than any key
    bool osc_ = false;      // a string BEL also ends
    std::size_t after_introducer_ = 0;
    int utf8_left_ = 0; // continuation bytes due in a UTF-8 character
    HostKeyHandler host_keys_;
    KeyClock::time_point last_byte_{};
    KeyClock::time_point answers_until_{};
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
