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
// An escape sequence longer than this is noise, not a key.
constexpr std::size_t LONGEST_SEQUENCE = 32;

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
    if (!pending_.empty() && now - last_byte_ >= ESCAPE_PAUSE) abandon_sequence(out);
    for (const char c : bytes) take(static_cast<std::uint8_t>(c), out);
    last_byte_ = now;
}

void TerminalKeyDecoder::flush_if_paused(KeyClock::time_point now, std::deque<pc::Keystroke>& out) {
    if (!pending_.empty() && now - last_byte_ >= ESCAPE_PAUSE) flush(out);
}

void TerminalKeyDecoder::flush(std::deque<pc::Keystroke>& out) {
    while (!pending_.empty()) abandon_sequence(out);
}

std::optional<KeyClock::time_point> TerminalKeyDecoder::pause_deadline() const {
    if (pending_.empty()) return std::nullopt;
    return last_byte_ + ESCAPE_PAUSE;
}

void TerminalKeyDecoder::take(std::uint8_t byte, std::deque<pc::Keystroke>& out) {
    if (pending_.empty()) {
        if (byte == ESC) {
            pending_.push_back(static_cast<char>(byte));
            after_cr_ = false;
        } else {
            plain(byte, out);
        }
        return;
    }
    pending_.push_back(static_cast<char>(byte));
    // ESC ESC: an Alt prefix, if a sequence follows.
    const bool alt_prefix = pending_.size() > 2 && pending_[1] == static_cast<char>(ESC);
    const std::string_view body = std::string_view(pending_).substr(alt_prefix ? 2 : 1);
    bool complete = false;
    if (pending_.size() == 2) {
        if (byte == CR) {
            // Alt+Enter as ESC CR: the host's, whatever it does here.
            pending_.clear();
            if (host_keys_) host_keys_(HostKey::ToggleFullscreen);
        } else if (byte != '[' && byte != 'O' && byte != ESC) {
            abandon_sequence(out); // Esc, then this key
        }
        return;
    }
    if (body.size() == 1) {
        if (byte != '[' && byte != 'O') abandon_sequence(out);
        return;
    }
    if (body[0] == 'O') {
        complete = true;
    } else if (body.size() == 2 && byte == '[') {
        return; // the Linux console's "ESC [ [" prefix
    } else if (body.size() == 3 && body[1] == '[') {
        complete = true;
    } else if (byte >= 0x40 && byte <= 0x7E) {
        complete = true;
    } else if (byte < 0x20 || byte > 0x3F) {
        abandon_sequence(out); // not part of a sequence: the keys as typed
        return;
    } else if (pending_.size() > LONGEST_SEQUENCE) {
        pending_.clear();
        return;
    }
    if (!complete) return;
    const std::string sequence(body);
    pending_.clear();
    complete_sequence(sequence, alt_prefix, out);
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
    pending_.clear();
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
