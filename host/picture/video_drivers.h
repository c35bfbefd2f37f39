// Which display servers the window tries: only those the environment names.
// SDL would otherwise go on to drivers that show nothing (offscreen), or let
// a Wayland library complain on standard error that it found no compositor.
// A driver the user names in SDL_VIDEODRIVER is taken as it is. Decided from
// the variables alone; the window starts SDL's video with the answer.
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

struct VideoDrivers {
    std::string drivers; // SDL's video driver hint; empty: SDL_VIDEODRIVER's choice stands
    std::string where;   // the variables that name them, for a message
    std::string error;   // why no display server is to be tried
};

VideoDrivers choose_video_drivers(const VideoEnvironment& environment);

} // namespace host
