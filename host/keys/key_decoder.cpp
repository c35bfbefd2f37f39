#include "host/keys/key_decoder.h"

#include <array>
#include <utility>
#include <vector>

namespace host {
namespace {

constexpr std::uint8_t ESC = 0x1B;
constexpr std::uint8_t CR = 0x0D;
constexpr std::uint8_t LF = 0x0A;
constexpr std::uint8_t BACKSPACE = 0x08;
constexpr std::uint8_t DEL = 0x7F;
// Ctrl+2 (Ctrl+@) on a PC keyboard: no character code, scan code 03h.
constexpr std::uint8_t CTRL_2_SCAN = 0x03;
constexpr std::uint8_t BEL = 0x07;
constexpr std::uint8_t CAN = 0x18;
constexpr std::uint8_t SUB = 0x1A;
// The 8-bit forms of ESC [, ESC O, ESC P, ESC X, ESC \, ESC ], ESC ^ and ESC _.
constexpr std::uint8_t C1_CSI = 0x9B;
constexpr std::uint8_t C1_SS3 = 0x8F;
constexpr std::uint8_t C1_DCS = 0x90;
constexpr std::uint8_t C1_SOS = 0x98;
constexpr std::uint8_t C1_ST = 0x9C;
constexpr std::uint8_t C1_OSC = 0x9D;
constexpr std::uint8_t C1_PM = 0x9E;
constexpr std::uint8_t C1_APC = 0x9F;
// No key's sequence is longer; a longer one is only skipped to its end.
constexpr std::size_t LONGEST_KEY_SEQUENCE = 32;

// After ESC: DCS, SOS, OSC, PM and APC, strings up to an ST.
bool is_string_introducer(std::uint8_t byte) {
    return byte == 'P' || byte == 'X' || byte == ']' || byte == '^' || byte == '_';
}

// The continuation bytes a UTF-8 character that starts with `byte` has.
int utf8_continuations(std::uint8_t byte) {
    if (byte >= 0xC2 && byte <= 0xDF) return 1;
    if (byte >= 0xE0 && byte <= 0xEF) return 2;
    if (byte >= 0xF0 && byte <= 0xF4) return 3;
    return 0;
}

enum class Key {
    Up,
    Down,
    Left,
    Right,
    Home,
    End,
    PageUp,
    PageDown,
    Insert,
    Delete,
    Centre,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    ShiftTab
};

// The modifier parameter of an xterm-style sequence is 1 + a bit set.
struct Modifiers {
    bool shift = false;
    bool alt = false;
    bool ctrl = false;
};

Modifiers modifiers_from(int parameter) {
    const int bits = parameter > 1 ? parameter - 1 : 0;
    return {(bits & 1) != 0, (bits & (2 | 8)) != 0, (bits & 4) != 0};
}

bool is_function_key(Key k) {
    return k >= Key::F1 && k <= Key::F12;
}
// F1 is 0.
int function_number(Key k) {
    return static_cast<int>(k) - static_cast<int>(Key::F1);
}

// Scan codes as the PC BIOS reports the key, with Ctrl, then Alt, then Shift
// taking precedence where the keyboard has a code for the combination.
std::uint8_t scan_code(Key key, Modifiers mods) {
    if (is_function_key(key))
        return function_key_scan(function_number(key), mods.shift, mods.ctrl, mods.alt);
    // In the order of Key, Up to Centre.
    static_assert(static_cast<int>(Key::Centre) == 10);
    static constexpr std::array<CursorCodes, 11> cursor_keys = {{
        cursor::UP,
        cursor::DOWN,
        cursor::LEFT,
        cursor::RIGHT,
        cursor::HOME,
        cursor::END,
        cursor::PAGE_UP,
        cursor::PAGE_DOWN,
        cursor::INSERT,
        cursor::DELETE,
        cursor::CENTRE,
    }};
    if (key == Key::ShiftTab) return scan::SHIFT_TAB;
    return cursor_keys[static_cast<std::size_t>(key)].with(mods.ctrl, mods.alt);
}

template <typename Code, std::size_t N>
std::optional<Key> look_up(const std::pair<Code, Key> (&table)[N], Code code) {
    for (const auto& [c, key] : table)
        if (c == code) return key;
    return std::nullopt;
}

// The final byte of "ESC [ ... x" and "ESC O x".
std::optional<Key> cursor_key_from_final(char final) {
    static constexpr std::pair<char, Key> table[] = {
        {'A', Key::Up},   {'B', Key::Down}, {'C', Key::Right},  {'D', Key::Left},
        {'H', Key::Home}, {'F', Key::End},  {'E', Key::Centre}, {'P', Key::F1},
        {'Q', Key::F2},   {'R', Key::F3},   {'S', Key::F4},     {'Z', Key::ShiftTab},
    };
    return look_up(table, final);
}

// "ESC [ n ~" keys (VT220 style, also rxvt's 7 and 8 for Home and End).
std::optional<Key> tilde_key(int n) {
    static constexpr std::pair<int, Key> table[] = {
        {1, Key::Home}, {7, Key::Home},   {2, Key::Insert},   {3, Key::Delete}, {4, Key::End},
        {8, Key::End},  {5, Key::PageUp}, {6, Key::PageDown}, {11, Key::F1},    {12, Key::F2},
        {13, Key::F3},  {14, Key::F4},    {15, Key::F5},      {17, Key::F6},    {18, Key::F7},
        {19, Key::F8},  {20, Key::F9},    {21, Key::F10},     {23, Key::F11},   {24, Key::F12},
    };
    return look_up(table, n);
}

pc::Keystroke extended(Key key, Modifiers mods) {
    return {0, scan_code(key, mods)};
}

// "ESC O x": cursor and function keys in application mode, and the keypad
// in application keypad mode, which sends the keypad's characters.
std::optional<pc::Keystroke> decode_ss3(char final) {
    if (const auto key = cursor_key_from_final(final); key && final != 'Z')
        return extended(*key, {});
    static constexpr std::string_view keypad_finals = "pqrstuvwxyjklmnoXM";
    static constexpr std::string_view keypad_chars = "0123456789*+,-./=\r";
    if (const auto at = keypad_finals.find(final); at != std::string_view::npos)
        return pc::Keystroke{static_cast<std::uint8_t>(keypad_chars[at]), 0};
    return std::nullopt;
}

// The numbers of "ESC [ n ; m ... final", or nothing where a byte is not a
// digit or ';'.
std::optional<std::vector<int>> csi_numbers(std::string_view params) {
    std::vector<int> numbers{0};
    for (const char c : params) {
        if (c == ';') {
            numbers.push_back(0);
        } else if (c >= '0' && c <= '9' && numbers.back() <= 1000) {
            numbers.back() = numbers.back() * 10 + (c - '0');
        } else {
            return std::nullopt;
        }
    }
    return numbers;
}

// "ESC [ params final".
std::optional<pc::Keystroke> decode_csi(std::string_view params, char final) {
    // Private or intermediate bytes: not a key.
    const auto parsed = csi_numbers(params);
    if (!parsed) return std::nullopt;
    const std::vector<int>& numbers = *parsed;
    const Modifiers mods = modifiers_from(numbers.size() > 1 ? numbers[1] : 1);
    if (final == '~') {
        const auto key = tilde_key(numbers[0]);
        if (!key) return std::nullopt;
        return extended(*key, mods);
    }
    const auto key = cursor_key_from_final(final);
    // The cursor keys carry no first parameter other than 1 ("ESC [ 1 ; 5 A").
    if (!key || numbers[0] > 1) return std::nullopt;
    return extended(*key, mods);
}

constexpr int F5_TILDE = 15;
constexpr int ENTER_CODE = 13;

} // namespace

std::optional<HostKey> decode_host_key(std::string_view body, bool alt_prefix) {
    if (body.size() < 2 || body[0] != '[') return std::nullopt;
    const auto numbers = csi_numbers(body.substr(1, body.size() - 2));
    if (!numbers) return std::nullopt;
    const std::vector<int>& n = *numbers;
    const char final = body.back();
    Modifiers mods;
    bool f5 = false;
    bool enter = false;
    if (final == '~' && n[0] == F5_TILDE && n.size() <= 2) {
        // xterm and most others: "ESC [ 15 ; m ~".
        mods = modifiers_from(n.size() > 1 ? n[1] : 1);
        f5 = true;
    } else if (final == '^' && n[0] == F5_TILDE && n.size() == 1) {
        // rxvt: Ctrl is the final '^'.
        mods.ctrl = true;
        f5 = true;
    } else if (final == 'u' && n[0] == ENTER_CODE && n.size() == 2) {
        // The "CSI u" keyboard protocols (kitty, foot, WezTerm): "ESC [ 13 ; m u".
        mods = modifiers_from(n[1]);
        enter = true;
    } else if (final == '~' && n.size() == 3 && n[0] == 27 && n[2] == ENTER_CODE) {
        // xterm's modifyOtherKeys: "ESC [ 27 ; m ; 13 ~".
        mods = modifiers_from(n[1]);
        enter = true;
    }
    mods.alt = mods.alt || alt_prefix;
    if (f5) return f5_host_key(mods.shift, mods.ctrl, mods.alt);
    if (enter && mods.alt && !mods.ctrl && !mods.shift) return HostKey::ToggleFullscreen;
    return std::nullopt;
}

std::optional<pc::Keystroke> decode_escape_sequence(std::string_view body) {
    if (body.size() == 2 && body[0] == 'O') return decode_ss3(body[1]);
    if (body.size() < 2 || body[0] != '[') return std::nullopt;
    // The Linux console's function keys: "ESC [ [ A" to "ESC [ [ E".
    if (body.size() == 3 && body[1] == '[') {
        if (body[2] < 'A' || body[2] > 'E') return std::nullopt;
        return extended(static_cast<Key>(static_cast<int>(Key::F1) + (body[2] - 'A')), {});
    }
    return decode_csi(body.substr(1, body.size() - 2), body.back());
}

void TerminalKeyDecoder::feed(std::string_view bytes, KeyClock::time_point now,
                              std::deque<pc::Keystroke>& out) {
    // CR LF counts once only when both come together (a paste); a separate
    // Ctrl+J later is a key of its own.
    after_cr_ = false;
    flush_if_paused(now, out);
    last_byte_ = now;
    for (const char c : bytes) take(static_cast<std::uint8_t>(c), out);
}

void TerminalKeyDecoder::flush_if_paused(KeyClock::time_point now, std::deque<pc::Keystroke>& out) {
    while (state_ != State::Ground && now - last_byte_ >= (may_be_keys() ? pause() : STALL))
        settle(out);
}

void TerminalKeyDecoder::flush(std::deque<pc::Keystroke>& out) {
    while (state_ != State::Ground) settle(out);
}

void TerminalKeyDecoder::settle(std::deque<pc::Keystroke>& out) {
    if (state_ == State::StringEscape) {
        // An ESC with nothing after it ends the string and is the Esc key.
        drop();
        out.push_back({ESC, 0});
    } else if (may_be_keys()) {
        abandon_sequence(out);
    } else {
        drop();
    }
}

std::optional<KeyClock::time_point> TerminalKeyDecoder::pause_deadline() const {
    if (state_ == State::Ground) return std::nullopt;
    return last_byte_ + (may_be_keys() ? pause() : STALL);
}

bool TerminalKeyDecoder::may_be_keys() const {
    return state_ == State::Escape || state_ == State::StringEscape ||
           (!c1_ && after_introducer_ == 0 &&
            (state_ == State::Csi || state_ == State::Ss3 || state_ == State::String));
}

std::chrono::milliseconds TerminalKeyDecoder::pause() const {
    return answers_expected(last_byte_) ? ANSWER_PAUSE : ESCAPE_PAUSE;
}

void TerminalKeyDecoder::begin(State state) {
    state_ = state;
    after_introducer_ = 0;
    overlong_ = false;
    utf8_left_ = 0;
}

void TerminalKeyDecoder::drop() {
    state_ = State::Ground;
    pending_.clear();
    c1_ = false;
    osc_ = false;
    utf8_left_ = 0;
}

void TerminalKeyDecoder::take(std::uint8_t byte, std::deque<pc::Keystroke>& out) {
    switch (state_) {
    case State::Ground:
        ground(byte, out);
        break;
    case State::Escape:
        escape(byte, out);
        break;
    case State::Csi:
        csi(byte, out);
        break;
    case State::Ss3: {
        // "ESC O x": whatever x is, the sequence ends with it.
        const bool alt_prefix = pending_.size() > 2 && pending_[1] == static_cast<char>(ESC);
        std::string body = pending_.substr(alt_prefix ? 2 : 1);
        body.push_back(static_cast<char>(byte));
        drop();
        complete_sequence(body, alt_prefix, out);
        break;
    }
    case State::String:
        string(byte);
        break;
    case State::StringEscape:
        if (byte == '\\') {
            drop(); // ST
        } else {
            // The string was cut off; this ESC begins anew.
            drop();
            pending_.push_back(static_cast<char>(ESC));
            begin(State::Escape);
            escape(byte, out);
        }
        break;
    }
}

void TerminalKeyDecoder::ground(std::uint8_t byte, std::deque<pc::Keystroke>& out) {
    // A byte from 80h to BFh continues a UTF-8 character begun; only where
    // it does not is one from 80h to 9Fh a C1 control.
    if (utf8_left_ > 0 && byte >= 0x80 && byte <= 0xBF) {
        --utf8_left_;
        plain(byte, out);
        return;
    }
    utf8_left_ = utf8_continuations(byte);
    if (byte == ESC) {
        pending_.assign(1, static_cast<char>(ESC));
        begin(State::Escape);
        after_cr_ = false;
        return;
    }
    if (byte >= 0x80 && byte <= 0x9F) {
        // Only a terminal sends these, never as a key.
        c1_ = true;
        switch (byte) {
        case C1_CSI:
            pending_ = "\x1b[";
            begin(State::Csi);
            return;
        case C1_SS3:
            pending_ = "\x1bO";
            begin(State::Ss3);
            return;
        case C1_OSC:
            osc_ = true;
            [[fallthrough]];
        case C1_DCS:
        case C1_SOS:
        case C1_PM:
        case C1_APC:
            begin(State::String);
            return;
        default:
            c1_ = false; // a control that begins nothing: dropped
            return;
        }
    }
    plain(byte, out);
}

void TerminalKeyDecoder::escape(std::uint8_t byte, std::deque<pc::Keystroke>& out) {
    const bool alt_prefix = pending_.size() == 2;
    if (byte == CR && !alt_prefix) {
        // Alt+Enter as ESC CR: the host's, whatever it does here.
        drop();
        if (host_keys_) host_keys_(HostKey::ToggleFullscreen);
        return;
    }
    pending_.push_back(static_cast<char>(byte));
    if (byte == ESC && !alt_prefix) return; // ESC ESC: an Alt prefix, if a sequence follows
    if (byte == '[') {
        begin(State::Csi);
    } else if (byte == 'O') {
        begin(State::Ss3);
    } else if (!alt_prefix && is_string_introducer(byte)) {
        osc_ = byte == ']';
        begin(State::String); // "ESC x" stays pending, in case it was Alt+x
    } else {
        abandon_sequence(out); // Esc, then this key
    }
}

void TerminalKeyDecoder::csi(std::uint8_t byte, std::deque<pc::Keystroke>& out) {
    const bool alt_prefix = pending_.size() > 2 && pending_[1] == static_cast<char>(ESC);
    const std::size_t start = alt_prefix ? 2 : 1; // where the '[' is
    ++after_introducer_;
    // The Linux console's F1 to F5, "ESC [ [ A" to "ESC [ [ E": one byte after "[[".
    const bool linux_prefix = after_introducer_ == 1 && byte == '[';
    const bool linux_key = after_introducer_ == 2 && pending_[start + 1] == '[';
    const bool final = linux_key || (byte >= 0x40 && byte <= 0x7E && !linux_prefix);
    if (linux_prefix || final || (byte >= 0x20 && byte <= 0x3F)) {
        if (pending_.size() < LONGEST_KEY_SEQUENCE)
            pending_.push_back(static_cast<char>(byte));
        else
            overlong_ = true; // no key: only skipped to its end
        if (!final) return;
        // "CSI ? ... c", the Device Attributes: the last of the answers.
        if (byte == 'c' && pending_[start + 1] == '?') answers_until_ = {};
        const std::string body = pending_.substr(start);
        const bool key = !overlong_;
        drop();
        if (key) complete_sequence(body, alt_prefix, out);
        return;
    }
    if (byte == CAN || byte == SUB) {
        drop(); // cancelled
        return;
    }
    // A byte no control sequence has: a short one typed by hand (Alt+[
    // and more) comes out as the keys typed; any other is dropped, and the
    // byte is read afresh.
    if (!c1_ && !overlong_) {
        pending_.push_back(static_cast<char>(byte));
        abandon_sequence(out);
        return;
    }
    drop();
    take(byte, out);
}

void TerminalKeyDecoder::string(std::uint8_t byte) {
    ++after_introducer_;
    if (utf8_left_ > 0 && byte >= 0x80 && byte <= 0xBF) {
        --utf8_left_;
        return;
    }
    utf8_left_ = utf8_continuations(byte);
    if (byte == C1_ST || byte == CAN || byte == SUB || (byte == BEL && osc_)) {
        drop();
    } else if (byte == ESC) {
        state_ = State::StringEscape;
    }
}

void TerminalKeyDecoder::complete_sequence(std::string_view body, bool alt_prefix,
                                           std::deque<pc::Keystroke>& out) {
    if (const auto host_key = decode_host_key(body, alt_prefix)) {
        if (host_keys_) host_keys_(*host_key);
        return;
    }
    // Any other key after an Alt prefix: the Esc key, then the key.
    if (alt_prefix) out.push_back({ESC, 0});
    if (const auto key = decode_escape_sequence(body)) out.push_back(*key);
}

void TerminalKeyDecoder::plain(std::uint8_t byte, std::deque<pc::Keystroke>& out) {
    const bool lf_after_cr = byte == LF && after_cr_;
    after_cr_ = byte == CR;
    if (lf_after_cr) return;
    switch (byte) {
    case CR:
    case LF:
        out.push_back({CR, 0});
        break;
    case DEL:
        out.push_back({BACKSPACE, 0});
        break;
    case 0:
        out.push_back({0, CTRL_2_SCAN});
        break;
    default:
        out.push_back({byte, 0});
        break;
    }
}

// The pending bytes were not a key sequence after all: ESC is the Esc key and
// the bytes after it are taken again one by one.
void TerminalKeyDecoder::abandon_sequence(std::deque<pc::Keystroke>& out) {
    const std::string rest = pending_.substr(1);
    drop();
    out.push_back({ESC, 0});
    for (const char c : rest) take(static_cast<std::uint8_t>(c), out);
}

void StreamKeyDecoder::feed(std::string_view bytes, std::deque<pc::Keystroke>& out) {
    for (const char c : bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (after_nul_) {
            out.push_back({0, byte});
            after_nul_ = false;
            continue;
        }
        const bool lf_after_cr = byte == LF && after_cr_;
        after_cr_ = byte == CR;
        if (lf_after_cr) continue;
        if (byte == 0) {
            after_nul_ = true;
        } else if (byte == LF) {
            out.push_back({CR, 0});
        } else {
            out.push_back({byte, 0});
        }
    }
}

void StreamKeyDecoder::flush(std::deque<pc::Keystroke>& out) {
    if (after_nul_) out.push_back({0, 0});
    after_nul_ = false;
}

} // namespace host
