// Starting SDL's video on the window thread, with the display servers the
// environment names (host/picture/video_drivers.h) and none other.
#include "host/picture/video_drivers.h"
#include "host/window/presenter.h"

#include <cstdlib>

namespace host {

namespace {

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

VideoEnvironment video_environment() {
    return {variable("SDL_VIDEODRIVER"), variable("DISPLAY"), variable("WAYLAND_DISPLAY"),
            variable("XDG_RUNTIME_DIR")};
}

} // namespace

std::string WindowPresenter::start_video() {
    // The host handles SIGINT and SIGTERM itself (they are the break).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    const VideoDrivers d = choose_video_drivers(video_environment());
    if (!d.error.empty()) return d.error;
    if (!d.drivers.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, d.drivers.c_str());
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return "no display server reachable at " + d.where + " (SDL: " + SDL_GetError() + ")";
    return {};
}

} // namespace host
