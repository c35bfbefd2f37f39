/*
 * Turns the environment's display variables into SDL hints and starts the video subsystem. The
 * choice works on plain strings read beforehand, so it touches neither SDL nor the environment
 * itself. The hints must be set before SDL_InitSubSystem, which reads them; failures come back as
 * text.
 */
#include "host/window/video_start.h"

#include <SDL.h>

#include <cstdlib>

namespace host {

namespace {

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

} // namespace

VideoEnvironment video_environment() {
    return {variable("SDL_VIDEODRIVER"), variable("DISPLAY"), variable("WAYLAND_DISPLAY"),
            variable("XDG_RUNTIME_DIR")};
}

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
    // With DISPLAY=:0 and a usable wayland-0 the list becomes "x11,wayland", which SDL tries in
    // that order.
    if (wayland_named && (e.wayland_display[0] == '/' || !e.xdg_runtime_dir.empty())) {
        d.drivers += d.drivers.empty() ? "wayland" : ",wayland";
        d.where +=
            (d.where.empty() ? "" : " or ") + std::string("WAYLAND_DISPLAY=") + e.wayland_display;
    }
    // An unusable Wayland name is an error only when X11 is not there to try.
    if (d.drivers.empty() && wayland_named)
        d.error = "WAYLAND_DISPLAY=" + e.wayland_display +
                  " names a display server, but XDG_RUNTIME_DIR, where its socket is, is not set";
    else if (d.drivers.empty())
        d.error = "neither DISPLAY nor WAYLAND_DISPLAY names a display server";
    return d;
}

std::string start_video(const VideoEnvironment& environment) {
    // The host handles SIGINT and SIGTERM itself (they are the break).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Otherwise closing the last window would also raise SDL_QUIT, which the event handler takes
    // as a request to close.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    const VideoDrivers d = choose_video_drivers(environment);
    if (!d.error.empty()) return d.error;
    if (!d.drivers.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, d.drivers.c_str());
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return "no display server reachable at " + d.where + " (SDL: " + SDL_GetError() + ")";
    return {};
}

} // namespace host
