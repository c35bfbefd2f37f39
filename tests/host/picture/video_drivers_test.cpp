#include "host/picture/video_drivers.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowVideoStart, OnlyTheDisplayServersTheEnvironmentNamesAreTried) {
    const struct {
        host::VideoEnvironment
            environment; // SDL_VIDEODRIVER, DISPLAY, WAYLAND_DISPLAY, XDG_RUNTIME_DIR
        const char* drivers;
        const char* where;
        const char* error;
    } table[] = {
        {{"", ":5", "", ""}, "x11", "DISPLAY=:5", ""},
        {{"", "", "wayland-0", "/run/user/1"}, "wayland", "WAYLAND_DISPLAY=wayland-0", ""},
        {{"", ":5", "/tmp/w", ""}, "x11,wayland", "DISPLAY=:5 or WAYLAND_DISPLAY=/tmp/w", ""},
        {{"", ":5", "wayland-0", ""}, "x11", "DISPLAY=:5", ""},
        {{"", "", "wayland-0", ""},
         "",
         "",
         "WAYLAND_DISPLAY=wayland-0 names a display server, but XDG_RUNTIME_DIR, where its socket "
         "is, is not set"},
        {{"", "", "", "/run/user/1"},
         "",
         "",
         "neither DISPLAY nor WAYLAND_DISPLAY names a display server"},
        {{"offscreen", "", "", ""}, "", "SDL_VIDEODRIVER", ""},
    };
    for (const auto& c : table) {
        const host::VideoDrivers d = host::choose_video_drivers(c.environment);
        EXPECT_EQ(d.drivers, c.drivers) << c.where << c.error;
        EXPECT_EQ(d.where, c.where);
        EXPECT_EQ(d.error, c.error);
    }
}

} // namespace
