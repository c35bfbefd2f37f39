#include "host/picture/video_drivers.h"

namespace host {

VideoDrivers choose_video_drivers(const VideoEnvironment& e) {
    VideoDrivers d;
    if (!e.sdl_videodriver.empty()) {
        d.where = "SDL_VIDEODRIVER";
        return d;
    }
    if (!e.display.empty()) {
        d.drivers = "x11";
        d.where = "DISPLAY=" + e.display;
    }
    // A compositor's socket named by a relative WAYLAND_DISPLAY lies in
    // XDG_RUNTIME_DIR; without it the Wayland library would only say so on
    // standard error.
    const bool wayland_named = !e.wayland_display.empty();
    if (wayland_named && (e.wayland_display[0] == '/' || !e.xdg_runtime_dir.empty())) {
        d.drivers += d.drivers.empty() ? "wayland" : ",wayland";
        d.where +=
            (d.where.empty() ? "" : " or ") + std::string("WAYLAND_DISPLAY=") + e.wayland_display;
    }
    if (d.drivers.empty() && wayland_named)
        d.error = "WAYLAND_DISPLAY=" + e.wayland_display +
                  " names a display server, but XDG_RUNTIME_DIR, where its socket is, is not set";
    else if (d.drivers.empty())
        d.error = "neither DISPLAY nor WAYLAND_DISPLAY names a display server";
    return d;
}

} // namespace host
