#include "host/picture/pacing_stats.h"

#include "pc/clock.h"

#include <algorithm>
#include <cstdio>

namespace host {

bool append_window_stats(const std::string& path, const WindowStats& s, std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "a");
    if (f == nullptr) {
        error = "cannot open " + path;
        return false;
    }
    std::fprintf(f,
                 "frames_received %llu\nframes_shown %llu\nfirst_frame_number %llu\n"
                 "last_frame_number %llu\nfirst_frame_ticks %llu\nlast_frame_ticks %llu\n"
                 "first_received_s %.6f\nlast_received_s %.6f\ntenth_frame_number %llu\n"
                 "tenth_received_s %.6f\nearly_least_lag_s %.6f\nlate_least_lag_s %.6f\n"
                 "first_shown_s %.6f\n"
                 "last_shown_s %.6f\nmode_set_to_first_picture_ms %.3f\nwindow %dx%d\n"
                 "picture_scale %d\nrenderer %s\nvsync %d\nend\n",
                 static_cast<unsigned long long>(s.frames_received),
                 static_cast<unsigned long long>(s.frames_shown),
                 static_cast<unsigned long long>(s.first_frame_number),
                 static_cast<unsigned long long>(s.last_frame_number),
                 static_cast<unsigned long long>(s.first_frame_ticks),
                 static_cast<unsigned long long>(s.last_frame_ticks), s.first_received_s,
                 s.last_received_s, static_cast<unsigned long long>(s.tenth_frame_number),
                 s.tenth_received_s, s.early_least_lag_s, s.late_least_lag_s, s.first_shown_s,
                 s.last_shown_s, s.mode_set_to_first_picture_ms, s.window_w, s.window_h,
                 s.picture_scale, s.renderer.c_str(), s.vsync ? 1 : 0);
    const bool ok = std::fclose(f) == 0;
    if (!ok) error = "cannot write " + path;
    return ok;
}

} // namespace host

namespace host {

namespace {

double seconds_between(PacingRecorder::Clock::time_point from,
                       PacingRecorder::Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

} // namespace

void PacingRecorder::restart() {
    received_ = 0;
}

void PacingRecorder::received(const pc::FrameInfo& frame, Clock::time_point now) {
    if (received_ == 0) {
        first_ticks_ = frame.ticks;
        first_number_ = frame.number;
        first_at_ = now;
    }
    ++received_;
    if (received_ == 10) {
        tenth_number_ = frame.number;
        tenth_at_ = now;
    }
    last_ticks_ = frame.ticks;
    last_number_ = frame.number;
    last_at_ = now;
    const double lag_s = seconds_between(first_at_, now) -
                         static_cast<double>(frame.ticks - first_ticks_) / pc::TICKS_PER_SECOND;
    if (received_ == PACE_FRAMES)
        early_least_lag_s_ = lag_s;
    else if (received_ > PACE_FRAMES && received_ < PACE_FRAMES + PACE_WINDOW)
        early_least_lag_s_ = std::min(early_least_lag_s_, lag_s);
    recent_lag_s_[received_ % PACE_WINDOW] = lag_s;
}

void PacingRecorder::report(WindowStats& s, Clock::time_point opened_at) const {
    s.frames_received = received_;
    s.first_frame_ticks = first_ticks_;
    s.last_frame_ticks = last_ticks_;
    s.first_frame_number = first_number_;
    s.last_frame_number = last_number_;
    if (received_ > 0) {
        s.first_received_s = seconds_between(opened_at, first_at_);
        s.last_received_s = seconds_between(opened_at, last_at_);
    }
    if (received_ >= 10) {
        s.tenth_frame_number = tenth_number_;
        s.tenth_received_s = seconds_between(opened_at, tenth_at_);
    }
    if (received_ >= PACE_FRAMES + 2 * PACE_WINDOW) {
        s.early_least_lag_s = early_least_lag_s_;
        s.late_least_lag_s = *std::min_element(recent_lag_s_.begin(), recent_lag_s_.end());
    }
}

} // namespace host
