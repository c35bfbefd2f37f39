// Starting SDL's video: only the display servers the environment names are
// tried. SDL would otherwise go on to drivers that show nothing (offscreen),
// or let a Wayland library complain on standard error that it found no
// compositor. A driver the user names in SDL_VIDEODRIVER is taken as it is.
#pragma once

#include <string>

namespace host {

// The variables that name display servers; empty where unset or empty.
struct VideoEnvironment {
    std::string sdl_videodriver;
    std::string display;
    std::string wayland_display;
    std::string xdg_runtime_dir;
};

VideoEnvironment video_environment();

struct VideoDrivers {
    std::string drivers; // SDL's video driver hint; empty: SDL_VIDEODRIVER's choice stands
    std::string where;   // the variables that name them, for a message
    std::string error;   // why no display server is to be tried
};

VideoDrivers choose_video_drivers(const VideoEnvironment& environment);

// Starts SDL video on the calling thread (the window's own). Empty once it
// runs, else why it cannot.
std::string start_video(const VideoEnvironment& environment);

} // namespace host
