// X11 itself, in a file of its own: its macros (None, Bool, Status) would
// clash with the test framework's names.
#include "e2e/window_close_fixture.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

namespace e2e {

// Asks the window to close as a window manager's close button does: the
// WM_DELETE_WINDOW message of the ICCCM.
bool send_close_message(const std::string& display_name, unsigned long window) {
    void* x11 = ::dlopen("libX11.so.6", RTLD_NOW);
    if (x11 == nullptr) return false;
    auto open_display = reinterpret_cast<Display* (*)(const char*)>(::dlsym(x11, "XOpenDisplay"));
    auto intern_atom =
        reinterpret_cast<Atom (*)(Display*, const char*, Bool)>(::dlsym(x11, "XInternAtom"));
    auto send_event = reinterpret_cast<Status (*)(Display*, Window, Bool, long, XEvent*)>(
        ::dlsym(x11, "XSendEvent"));
    auto flush = reinterpret_cast<int (*)(Display*)>(::dlsym(x11, "XFlush"));
    auto close_display = reinterpret_cast<int (*)(Display*)>(::dlsym(x11, "XCloseDisplay"));
    bool sent = false;
    if (open_display && intern_atom && send_event && flush && close_display) {
        if (Display* d = open_display(display_name.c_str())) {
            XEvent e{};
            e.xclient.type = ClientMessage;
            e.xclient.window = window;
            e.xclient.message_type = intern_atom(d, "WM_PROTOCOLS", False);
            e.xclient.format = 32;
            e.xclient.data.l[0] = static_cast<long>(intern_atom(d, "WM_DELETE_WINDOW", False));
            e.xclient.data.l[1] = CurrentTime;
            sent = send_event(d, window, False, NoEventMask, &e) != 0;
            flush(d);
            close_display(d);
        }
    }
    ::dlclose(x11);
    return sent;
}

} // namespace e2e
