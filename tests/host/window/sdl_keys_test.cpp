#include "host/window/sdl_keys.h"

#include "pc/console.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using host::KeyDown;
using Kind = KeyDown::Kind;

KeyDown key(int ascii, int scan) {
    return {Kind::Key, {static_cast<std::uint8_t>(ascii), static_cast<std::uint8_t>(scan)}};
}
KeyDown text(int scan) {
    return {Kind::Text, {0, static_cast<std::uint8_t>(scan)}};
}
KeyDown host_key(host::HostKey h) {
    KeyDown k;
    k.kind = Kind::Host;
    k.host = h;
    return k;
}
const KeyDown NOTHING{};
const KeyDown BREAK{Kind::Break, {}};

TEST(WindowKeys, KeyDownsBecomeWhatThePcKeyboardGives) {
    const struct {
        SDL_Scancode scancode;
        SDL_Keycode keycode;
        std::uint16_t mod;
        KeyDown expected;
        const char* what;
    } table[] = {
        {SDL_SCANCODE_A, SDLK_a, KMOD_NONE, text(0x1E), "a letter comes as text"},
        {SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT, text(0x1E), "so does a shifted one"},
        {SDL_SCANCODE_SPACE, SDLK_SPACE, KMOD_NONE, text(0x39), "space"},
        {SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE, key(13, 0x1C), "Enter"},
        {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NONE, key(13, 0x1C), "keypad Enter"},
        {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NONE, key(27, 0x01), "Esc"},
        {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_NONE, key(8, 0x0E), "Backspace"},
        {SDL_SCANCODE_TAB, SDLK_TAB, KMOD_NONE, key(9, 0x0F), "Tab"},
        {SDL_SCANCODE_TAB, SDLK_TAB, KMOD_RSHIFT, key(0, 0x0F), "Shift+Tab"},
        {SDL_SCANCODE_UP, SDLK_UP, KMOD_NONE, key(0, 0x48), "Up"},
        {SDL_SCANCODE_DOWN, SDLK_DOWN, KMOD_NONE, key(0, 0x50), "Down"},
        {SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_LCTRL, key(0, 0x73), "Ctrl+Left"},
        {SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, KMOD_NONE, key(0, 0x51), "PgDn"},
        {SDL_SCANCODE_DELETE, SDLK_DELETE, KMOD_NONE, key(0, 0x53), "Del"},
        {SDL_SCANCODE_F1, SDLK_F1, KMOD_NONE, key(0, 0x3B), "F1"},
        {SDL_SCANCODE_F10, SDLK_F10, KMOD_NONE, key(0, 0x44), "F10"},
        {SDL_SCANCODE_F11, SDLK_F11, KMOD_NONE, key(0, 0x85), "F11"},
        {SDL_SCANCODE_F12, SDLK_F12, KMOD_NONE, key(0, 0x86), "F12"},
        {SDL_SCANCODE_F1, SDLK_F1, KMOD_LSHIFT, key(0, 0x54), "Shift+F1"},
        {SDL_SCANCODE_F4, SDLK_F4, KMOD_LALT, key(0, 0x6B), "Alt+F4"},
        {SDL_SCANCODE_F12, SDLK_F12, KMOD_RCTRL, key(0, 0x8A), "Ctrl+F12"},
        {SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL, key(1, 0x1E), "Ctrl+A"},
        {SDL_SCANCODE_Z, SDLK_z, KMOD_RCTRL, key(26, 0x2C), "Ctrl+Z"},
        {SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, KMOD_LCTRL, key(27, 0x1A), "Ctrl+["},
        {SDL_SCANCODE_X, SDLK_x, KMOD_LALT, key(0, 0x2D), "Alt+X"},
        {SDL_SCANCODE_1, SDLK_1, KMOD_LALT, key(0, 0x78), "Alt+1"},
        {SDL_SCANCODE_0, SDLK_0, KMOD_LALT, key(0, 0x81), "Alt+0"},
        {SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NONE, key(0, 0x48), "keypad 8 without Num Lock"},
        {SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM, text(0x48), "keypad 8 with Num Lock"},
        {SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL, BREAK, "Ctrl+C"},
        {SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_RCTRL, BREAK, "Ctrl+Break"},
        {SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_NONE, NOTHING, "Pause"},
        {SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT, NOTHING, "Shift alone"},
        {SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_RCTRL, NOTHING, "Ctrl alone"},
        {SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT, NOTHING, "Alt alone"},
        // The host's own keys, never the program's.
        {SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT, host_key(host::HostKey::ToggleFullscreen),
         "Alt+Enter"},
        {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_RALT, host_key(host::HostKey::ToggleFullscreen),
         "right Alt+keypad Enter"},
        {SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT | KMOD_LCTRL, key(0, 0x1C),
         "Ctrl+Alt+Enter is the program's"},
        {SDL_SCANCODE_F5, SDLK_F5, KMOD_LCTRL, host_key(host::HostKey::SaveScreenshot), "Ctrl+F5"},
        {SDL_SCANCODE_F5, SDLK_F5, KMOD_RCTRL | KMOD_LSHIFT,
         host_key(host::HostKey::ToggleRecording), "Ctrl+Shift+F5"},
        {SDL_SCANCODE_F5, SDLK_F5, KMOD_LCTRL | KMOD_LALT, host_key(host::HostKey::ToggleRecording),
         "Ctrl+Alt+F5, where the X server lets it through"},
        {SDL_SCANCODE_F5, SDLK_F5, KMOD_LCTRL | KMOD_RSHIFT | KMOD_RALT,
         host_key(host::HostKey::ToggleRecording), "Ctrl+Shift+AltGr+F5"},
        {SDL_SCANCODE_F5, SDLK_F5, KMOD_LSHIFT, key(0, 0x58), "Shift+F5 is the program's"},
        {SDL_SCANCODE_F5, SDLK_F5, KMOD_NONE, key(0, 0x3F), "F5 alone is the program's"},
        {SDL_SCANCODE_F5, SDLK_F5, KMOD_LALT, key(0, 0x6C), "so is Alt+F5"},
        {SDL_SCANCODE_LGUI, SDLK_LGUI, KMOD_LGUI, NOTHING, "the logo key"},
        {SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, KMOD_CAPS, NOTHING, "Caps Lock"},
        {SDL_SCANCODE_NUMLOCKCLEAR, SDLK_NUMLOCKCLEAR, KMOD_NUM, NOTHING, "Num Lock"},
    };
    for (const auto& c : table)
        EXPECT_EQ(host::translate_key_down(c.scancode, c.keycode, c.mod), c.expected) << c.what;
}

TEST(WindowKeys, TextGivesItsPrintableCharactersWithTheKeysScanCode) {
    const auto a = host::translate_text("a", 0x1E);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].ascii, 'a');
    EXPECT_EQ(a[0].scan, 0x1E);
    EXPECT_EQ(host::translate_text("A!", 0).size(), 2u);
    // No place in the program's character set.
    EXPECT_TRUE(host::translate_text("\xC3\xA9", 0x12).empty());
}

TEST(WindowKeys, ScanCodesFollowThePositionOfTheKey) {
    EXPECT_EQ(host::pc_scan_code(SDL_SCANCODE_Q), 0x10);
    EXPECT_EQ(host::pc_scan_code(SDL_SCANCODE_M), 0x32);
    EXPECT_EQ(host::pc_scan_code(SDL_SCANCODE_1), 0x02);
    EXPECT_EQ(host::pc_scan_code(SDL_SCANCODE_0), 0x0B);
    EXPECT_EQ(host::pc_scan_code(SDL_SCANCODE_SLASH), 0x35);
    EXPECT_EQ(host::pc_scan_code(SDL_SCANCODE_LGUI), 0);
}

TEST(WindowKeys, TheSourceEndsOnlyWhileNoWindowIsOpen) {
    host::WindowKeys keys;
    EXPECT_TRUE(keys.ended());
    keys.set_window_open(true);
    EXPECT_FALSE(keys.ended());
    keys.push({13, 0x1C});
    keys.set_window_open(false);
    // A key pressed just before the window closed still comes.
    EXPECT_FALSE(keys.ended());
    std::deque<pc::Keystroke> got;
    keys.poll(got, pc::KEY_BUFFER_KEYS);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].ascii, 13);
    EXPECT_TRUE(keys.ended());
}

TEST(WindowKeys, AWaitEndsWhenTheWindowThreadPushesAKey) {
    host::WindowKeys keys;
    keys.set_window_open(true);
    const auto start = std::chrono::steady_clock::now();
    std::thread window([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        keys.push({'x', 0x2D});
    });
    keys.wait(5000);
    const auto waited = std::chrono::steady_clock::now() - start;
    window.join();
    EXPECT_LT(waited, std::chrono::seconds(2));
    std::deque<pc::Keystroke> got;
    keys.poll(got, pc::KEY_BUFFER_KEYS);
    EXPECT_EQ(got.size(), 1u);
}

} // namespace
