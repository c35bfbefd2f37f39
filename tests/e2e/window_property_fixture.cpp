// X11 itself, in a file of its own: its macros (None, Bool, Status) would
// clash with the test framework's names.
#include "e2e/window_property_fixture.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

namespace e2e {

std::optional<TextProperty> read_text_property(const std::string& display_name,
                                               unsigned long window, const std::string& name) {
    void* x11 = ::dlopen("libX11.so.6", RTLD_NOW);
    if (x11 == nullptr) return std::nullopt;
    auto open_display = reinterpret_cast<Display* (*)(const char*)>(::dlsym(x11, "XOpenDisplay"));
    auto intern_atom =
        reinterpret_cast<Atom (*)(Display*, const char*, Bool)>(::dlsym(x11, "XInternAtom"));
    auto get_property =
        reinterpret_cast<int (*)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*,
                                 unsigned long*, unsigned long*, unsigned char**)>(
            ::dlsym(x11, "XGetWindowProperty"));
    auto atom_name = reinterpret_cast<char* (*)(Display*, Atom)>(::dlsym(x11, "XGetAtomName"));
    auto free_data = reinterpret_cast<int (*)(void*)>(::dlsym(x11, "XFree"));
    auto close_display = reinterpret_cast<int (*)(Display*)>(::dlsym(x11, "XCloseDisplay"));
    std::optional<TextProperty> read;
    if (open_display && intern_atom && get_property && atom_name && free_data && close_display) {
        if (Display* d = open_display(display_name.c_str())) {
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, left = 0;
            unsigned char* data = nullptr;
            // Up to 64 KB (the length counts 32-bit units), AnyPropertyType.
            if (get_property(d, window, intern_atom(d, name.c_str(), False), 0, 16384, False, 0,
                             &type, &format, &items, &left, &data) == Success &&
                type != 0 && format == 8) {
                TextProperty p;
                if (char* type_name = atom_name(d, type)) {
                    p.type = type_name;
                    free_data(type_name);
                }
                p.bytes.assign(reinterpret_cast<const char*>(data), items);
                read = std::move(p);
            }
            if (data != nullptr) free_data(data);
            close_display(d);
        }
    }
    ::dlclose(x11);
    return read;
}

} // namespace e2e
