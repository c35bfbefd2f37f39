// A test aid of the window, apart from its real work: figures of its pacing,
// appended to a file when it closes. Asked for through the environment
// (VGAPAN_WINDOW_STATS), so that it never shows among the options a user
// sees.
#pragma once

#include "pc/frame.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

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

// The figures of the frames handed to the window, kept as they arrive (under
// the lock of the hand-over).
class PacingRecorder {
public:
    using Clock = std::chrono::steady_clock;
    void restart();
    void received(const pc::FrameInfo& frame, Clock::time_point now);
    // Into `stats`, host times from `opened_at`.
    void report(WindowStats& stats, Clock::time_point opened_at) const;

private:
    // Host time less emulated time at each frame received, since the first:
    // steady while the emulated display keeps to host time, plus whatever
    // delayed that frame's hand-over. The least of it over seconds two and
    // three of the run (the first is start-up: the window opening, the
    // program settling) and over the last two seconds give the drift without
    // those delays; two seconds each, so that a host that starves the
    // program for a whole second still leaves frames on time in both.
    static constexpr std::size_t PACE_FRAMES = 60;
    static constexpr std::size_t PACE_WINDOW = 2 * PACE_FRAMES;

    std::uint64_t received_ = 0;
    std::uint64_t first_ticks_ = 0;
    std::uint64_t last_ticks_ = 0;
    std::uint64_t first_number_ = 0;
    std::uint64_t last_number_ = 0;
    std::uint64_t tenth_number_ = 0;
    Clock::time_point first_at_{};
    Clock::time_point tenth_at_{};
    Clock::time_point last_at_{};
    double early_least_lag_s_ = 0;
    std::array<double, PACE_WINDOW> recent_lag_s_{};
};

// As "key value" lines, appended to `path` (one block per graphics mode).
bool append_window_stats(const std::string& path, const WindowStats& stats, std::string& error);

} // namespace host
