#include "host/window/sdl_keys.h"

#include "host/keys/pc_scan_codes.h"
#include "pc/console.h"

#include <array>
#include <chrono>
#include <optional>

namespace host {

namespace {

struct Modifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false; // the left Alt: the right one is AltGr on many layouts
    bool num_lock = false;
};

Modifiers modifiers_from(std::uint16_t mod) {
    return {(mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0, (mod & KMOD_LALT) != 0,
            (mod & KMOD_NUM) != 0};
}

KeyDown key(std::uint8_t ascii, std::uint8_t scan) {
    return {KeyDown::Kind::Key, {ascii, scan}};
}
KeyDown nothing() {
    return {};
}

// F1 to F12: the BIOS gives each combination its own scan code.
KeyDown function_key(int n, Modifiers m) {
    return key(0, function_key_scan(n, m.shift, m.ctrl, m.alt));
}

KeyDown cursor_key(CursorCodes c, Modifiers m) {
    return key(0, c.with(m.ctrl, m.alt));
}
using namespace cursor;

// The keypad without Num Lock (or with Shift) is the cursor block.
std::optional<CursorCodes> keypad_cursor(SDL_Keycode k) {
    switch (k) {
    case SDLK_KP_8:
        return UP;
    case SDLK_KP_2:
        return DOWN;
    case SDLK_KP_4:
        return LEFT;
    case SDLK_KP_6:
        return RIGHT;
    case SDLK_KP_7:
        return HOME;
    case SDLK_KP_1:
        return END;
    case SDLK_KP_9:
        return PAGE_UP;
    case SDLK_KP_3:
        return PAGE_DOWN;
    case SDLK_KP_0:
        return INSERT;
    case SDLK_KP_PERIOD:
        return DELETE;
    case SDLK_KP_5:
        return CENTRE;
    default:
        return std::nullopt;
    }
}

// A character key held with Ctrl: the control codes of the PC keyboard.
KeyDown ctrl_character(SDL_Keycode k, std::uint8_t scan) {
    if (k >= 'a' && k <= 'z') {
        if (k == 'c') return {KeyDown::Kind::Break, {}};
        return key(static_cast<std::uint8_t>(k - 'a' + 1), scan);
    }
    switch (k) {
    case '[':
        return key(0x1B, scan);
    case '\\':
        return key(0x1C, scan);
    case ']':
        return key(0x1D, scan);
    case '6':
        return key(0x1E, scan);
    case '-':
        return key(0x1F, scan);
    case '2':
        return key(0, scan); // Ctrl+@: no character code
    case ' ':
        return key(' ', scan);
    default:
        return nothing();
    }
}

// A character key held with Alt: no character code, the key's scan code
// (the digit row and - = have codes of their own).
KeyDown alt_character(SDL_Keycode k, std::uint8_t scan) {
    if (k >= 'a' && k <= 'z') return key(0, scan);
    if (k >= '1' && k <= '9') return key(0, static_cast<std::uint8_t>(0x78 + (k - '1')));
    switch (k) {
    case '0':
        return key(0, 0x81);
    case '-':
        return key(0, 0x82);
    case '=':
        return key(0, 0x83);
    default:
        return nothing();
    }
}

} // namespace

std::uint8_t pc_scan_code(SDL_Scancode s) {
    // Set 1 make codes of the keys by position, as the BIOS reports them.
    static constexpr std::array<std::uint8_t, 26> letters = {
        0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
        0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) return letters[s - SDL_SCANCODE_A];
    if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_0)
        return static_cast<std::uint8_t>(0x02 + (s - SDL_SCANCODE_1));
    if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F10)
        return static_cast<std::uint8_t>(scan::F1 + (s - SDL_SCANCODE_F1));
    switch (s) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
        return 0x1C;
    case SDL_SCANCODE_ESCAPE:
        return 0x01;
    case SDL_SCANCODE_BACKSPACE:
        return 0x0E;
    case SDL_SCANCODE_TAB:
        return 0x0F;
    case SDL_SCANCODE_SPACE:
        return 0x39;
    case SDL_SCANCODE_MINUS:
        return 0x0C;
    case SDL_SCANCODE_EQUALS:
        return 0x0D;
    case SDL_SCANCODE_LEFTBRACKET:
        return 0x1A;
    case SDL_SCANCODE_RIGHTBRACKET:
        return 0x1B;
    case SDL_SCANCODE_BACKSLASH:
        return 0x2B;
    case SDL_SCANCODE_NONUSBACKSLASH:
        return 0x56;
    case SDL_SCANCODE_SEMICOLON:
        return 0x27;
    case SDL_SCANCODE_APOSTROPHE:
        return 0x28;
    case SDL_SCANCODE_GRAVE:
        return 0x29;
    case SDL_SCANCODE_COMMA:
        return 0x33;
    case SDL_SCANCODE_PERIOD:
        return 0x34;
    case SDL_SCANCODE_SLASH:
        return 0x35;
    case SDL_SCANCODE_KP_MULTIPLY:
        return 0x37;
    case SDL_SCANCODE_KP_MINUS:
        return 0x4A;
    case SDL_SCANCODE_KP_PLUS:
        return 0x4E;
    case SDL_SCANCODE_KP_DIVIDE:
        return 0x35;
    case SDL_SCANCODE_KP_7:
        return scan::HOME;
    case SDL_SCANCODE_KP_8:
        return scan::UP;
    case SDL_SCANCODE_KP_9:
        return scan::PAGE_UP;
    case SDL_SCANCODE_KP_4:
        return scan::LEFT;
    case SDL_SCANCODE_KP_5:
        return scan::CENTRE;
    case SDL_SCANCODE_KP_6:
        return scan::RIGHT;
    case SDL_SCANCODE_KP_1:
        return scan::END;
    case SDL_SCANCODE_KP_2:
        return scan::DOWN;
    case SDL_SCANCODE_KP_3:
        return scan::PAGE_DOWN;
    case SDL_SCANCODE_KP_0:
        return scan::INSERT;
    case SDL_SCANCODE_KP_PERIOD:
        return scan::DELETE;
    default:
        return 0;
    }
}

// The host's own keys. Either Alt key counts here: AltGr with Enter or F5
// types nothing on any layout.
std::optional<HostKey> host_key(SDL_Keycode k, std::uint16_t mod) {
    const bool shift = (mod & KMOD_SHIFT) != 0;
    const bool ctrl = (mod & KMOD_CTRL) != 0;
    const bool alt = (mod & KMOD_ALT) != 0;
    if ((k == SDLK_RETURN || k == SDLK_KP_ENTER) && alt && !ctrl) return HostKey::ToggleFullscreen;
    if (k == SDLK_F5) return f5_host_key(shift, ctrl, alt);
    return std::nullopt;
}

KeyDown translate_key_down(SDL_Scancode scancode, SDL_Keycode k, std::uint16_t mod) {
    if (const std::optional<HostKey> h = host_key(k, mod)) {
        KeyDown down;
        down.kind = KeyDown::Kind::Host;
        down.host = *h;
        return down;
    }
    const Modifiers m = modifiers_from(mod);
    const std::uint8_t scan = pc_scan_code(scancode);
    if (k >= SDLK_F1 && k <= SDLK_F12) return function_key(static_cast<int>(k - SDLK_F1), m);
    switch (k) {
    case SDLK_PAUSE:
        // Ctrl+Pause is the Break key; Pause alone holds a real PC, which
        // the program never sees.
        return m.ctrl ? KeyDown{KeyDown::Kind::Break, {}} : nothing();
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        if (m.alt) return key(0, 0x1C);
        return key(m.ctrl ? 0x0A : 0x0D, 0x1C);
    case SDLK_ESCAPE:
        return m.alt ? key(0, 0x01) : key(0x1B, 0x01);
    case SDLK_BACKSPACE:
        if (m.alt) return key(0, 0x0E);
        return key(m.ctrl ? 0x7F : 0x08, 0x0E);
    case SDLK_TAB:
        if (m.ctrl) return key(0, 0x94);
        if (m.alt) return key(0, 0xA5);
        return m.shift ? key(0, scan::SHIFT_TAB) : key(0x09, 0x0F);
    case SDLK_UP:
        return cursor_key(UP, m);
    case SDLK_DOWN:
        return cursor_key(DOWN, m);
    case SDLK_LEFT:
        return cursor_key(LEFT, m);
    case SDLK_RIGHT:
        return cursor_key(RIGHT, m);
    case SDLK_HOME:
        return cursor_key(HOME, m);
    case SDLK_END:
        return cursor_key(END, m);
    case SDLK_PAGEUP:
        return cursor_key(PAGE_UP, m);
    case SDLK_PAGEDOWN:
        return cursor_key(PAGE_DOWN, m);
    case SDLK_INSERT:
        return cursor_key(INSERT, m);
    case SDLK_DELETE:
        return cursor_key(DELETE, m);
    case SDLK_KP_DIVIDE:
    case SDLK_KP_MULTIPLY:
    case SDLK_KP_MINUS:
    case SDLK_KP_PLUS:
        return (m.ctrl || m.alt) ? nothing() : KeyDown{KeyDown::Kind::Text, {0, scan}};
    default:
        break;
    }
    if (const auto cursor = keypad_cursor(k)) {
        if (m.num_lock && !m.shift && !m.ctrl && !m.alt)
            return {KeyDown::Kind::Text, {0, scan}}; // the digit comes as text
        return cursor_key(*cursor, m);
    }
    // Modifiers, lock keys and keys without a character have keycodes with
    // the scancode bit set; the PC keyboard has no code for them here.
    if ((k & SDLK_SCANCODE_MASK) != 0 || k < ' ' || k == SDLK_DELETE) return nothing();
    if (m.ctrl) return ctrl_character(k, scan);
    if (m.alt) return alt_character(k, scan);
    return {KeyDown::Kind::Text, {0, scan}};
}

std::vector<pc::Keystroke> translate_text(std::string_view utf8, std::uint8_t scan) {
    std::vector<pc::Keystroke> keys;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes of multi-byte sequences are all 80h or above.
        if (byte >= 0x20 && byte < 0x7F) keys.push_back({byte, scan});
    }
    return keys;
}

void WindowKeys::push(pc::Keystroke key) {
    {
        std::lock_guard lock(mutex_);
        keys_.push_back(key);
    }
    arrived_.notify_all();
}

void WindowKeys::set_window_open(bool open) {
    window_open_.store(open);
    arrived_.notify_all();
}

void WindowKeys::wake() {
    arrived_.notify_all();
}

void WindowKeys::poll(std::deque<pc::Keystroke>& into, std::size_t room) {
    std::lock_guard lock(mutex_);
    pc::hand_over(keys_, into, room);
}

void WindowKeys::wait(int timeout_ms) {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                      [&] { return !keys_.empty() || pc::break_requested(); });
}

bool WindowKeys::ended() const {
    if (window_open_.load()) return false;
    std::lock_guard lock(mutex_);
    return keys_.empty();
}

} // namespace host
