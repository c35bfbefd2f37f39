#include "host/window/x11_title.h"

#include <SDL_syswm.h>

#include <climits>
#include <cstdint>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#endif

namespace host {

namespace {

constexpr char32_t EN_DASH = 0x2013;
constexpr char32_t EM_DASH = 0x2014;

// The length of the UTF-8 sequence that `lead` begins, 0 for a byte that
// begins none.
std::size_t sequence_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead < 0xE0) return 2;
    if (lead >= 0xE0 && lead < 0xF0) return 3;
    if (lead >= 0xF0 && lead < 0xF5) return 4;
    return 0;
}

} // namespace

std::string latin1_title(std::string_view utf8) {
    std::string out;
    for (std::size_t at = 0; at < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[at]);
        const std::size_t length = sequence_length(lead);
        bool valid = length != 0 && utf8.size() - at >= length;
        char32_t c = length > 1 ? lead & (0x7Fu >> length) : lead;
        for (std::size_t i = 1; valid && i < length; ++i) {
            const auto next = static_cast<unsigned char>(utf8[at + i]);
            valid = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3Fu);
        }
        if (!valid) {
            out += '?';
            ++at; // the bytes after it are taken again
            continue;
        }
        at += length;
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
            out += static_cast<char>(static_cast<unsigned char>(c));
        else if (c == EN_DASH || c == EM_DASH)
            out += '-';
        else
            out += '?';
    }
    return out;
}

void set_x11_window_names(SDL_Window* window, const std::string& utf8) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11 ||
        info.info.x11.display == nullptr)
        return;
    Display* display = info.info.x11.display;
    const Window id = info.info.x11.window;
    auto set = [&](Atom property, Atom type, const std::string& text) {
        if (text.size() > INT_MAX) return;
        XChangeProperty(display, id, property, type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(text.data()),
                        static_cast<int>(text.size()));
    };
    // WM_NAME first: once _NET_WM_NAME is there, both are.
    set(XA_WM_NAME, XA_STRING, latin1_title(utf8));
    set(XInternAtom(display, "_NET_WM_NAME", False), XInternAtom(display, "UTF8_STRING", False),
        utf8);
    XFlush(display);
#else
    (void)window;
    (void)utf8;
#endif
}

} // namespace host
