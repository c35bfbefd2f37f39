// Test aids of the window: a PNG of what it last presented and a few figures
// of its pacing, written when it closes. Both are asked for through the
// environment (VGAPAN_WINDOW_CAPTURE, VGAPAN_WINDOW_STATS) so that they never
// show among the options a user sees.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// What the window saw of one graphics mode, from its opening to its closing.
struct WindowStats {
    std::uint64_t frames_received = 0;   // frames the adapter presented
    std::uint64_t frames_shown = 0;      // frames the host presented
    std::uint64_t first_frame_ticks = 0; // emulated time of the first and last frame received
    std::uint64_t last_frame_ticks = 0;
    std::uint64_t first_frame_number = 0;
    std::uint64_t last_frame_number = 0;
    double first_received_s = 0; // host time of the first and last frame received
    double last_received_s = 0;
    // The tenth frame received, where the frames have settled into their
    // pace (the first come in a burst after the window has opened).
    std::uint64_t tenth_frame_number = 0;
    double tenth_received_s = 0;
    // Host less emulated time since the first frame, the least over frames
    // 60 to 179 and over the last 120 (runs of 300 frames or more): their
    // difference is how far the display drifted from host time.
    double early_least_lag_s = 0;
    double late_least_lag_s = 0;
    double first_shown_s = 0; // host time of the first and last frame presented
    double last_shown_s = 0;
    double mode_set_to_first_picture_ms = -1;
    int window_w = 0;
    int window_h = 0;
    int picture_scale = 0;
    std::string renderer;
    bool vsync = false;
};

// As "key value" lines, appended to `path` (one block per graphics mode).
bool append_window_stats(const std::string& path, const WindowStats& stats, std::string& error);

} // namespace host
