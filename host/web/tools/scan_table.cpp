// Writes the page's scan-code table, an ES module, from the codes the native
// hosts hand the program: run at build time, so that the page and the native
// build cannot disagree on a key.

#include "host/keys/pc_scan_codes.h"

#include <cstdio>

namespace {

struct CursorKey {
    const char* name; // KeyboardEvent.key
    host::CursorCodes codes;
};

constexpr CursorKey CURSOR_KEYS[] = {
    {"ArrowUp", host::cursor::UP},     {"ArrowDown", host::cursor::DOWN},
    {"ArrowLeft", host::cursor::LEFT}, {"ArrowRight", host::cursor::RIGHT},
    {"Home", host::cursor::HOME},      {"End", host::cursor::END},
    {"PageUp", host::cursor::PAGE_UP}, {"PageDown", host::cursor::PAGE_DOWN},
    {"Insert", host::cursor::INSERT},  {"Delete", host::cursor::DELETE},
    {"Clear", host::cursor::CENTRE},
};

} // namespace

int main() {
    std::puts("// Generated at build time from host/keys/pc_scan_codes.h: do not edit.");
    std::puts("// Each key's PC scan code, plain and with its modifiers.");
    std::puts("export const CURSOR_KEYS = {");
    for (const CursorKey& key : CURSOR_KEYS)
        std::printf("  %s: { plain: 0x%02X, ctrl: 0x%02X, alt: 0x%02X },\n", key.name,
                    key.codes.with(false, false), key.codes.with(true, false),
                    key.codes.with(false, true));
    std::puts("};");
    std::puts("export const FUNCTION_KEYS = {");
    for (int n = 0; n < 12; ++n)
        std::printf("  F%d: { plain: 0x%02X, shift: 0x%02X, ctrl: 0x%02X, alt: 0x%02X },\n", n + 1,
                    host::function_key_scan(n, false, false, false),
                    host::function_key_scan(n, true, false, false),
                    host::function_key_scan(n, false, true, false),
                    host::function_key_scan(n, false, false, true));
    std::puts("};");
    std::printf("export const SHIFT_TAB = 0x%02X;\n", host::scan::SHIFT_TAB);
    return 0;
}
