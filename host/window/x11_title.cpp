#include "host/window/x11_title.h"

#include "host/picture/title_text.h"

#include <SDL_syswm.h>

#include <climits>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#endif

namespace host {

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
