/*
 * Appends one block of a mode's window figures to a text file as "key value" lines, opening and
 * closing the file within the call, and reports failure through the return value and `error`.
 */
#include "host/window/capture.h"

#include <cstdio>

namespace host {

bool append_window_stats(const std::string& path, const WindowStats& s, std::string& error) {
    // Append mode creates a missing file and keeps the blocks already there. `error` is set only
    // on failure, so a caller should test the result, not the string.
    std::FILE* f = std::fopen(path.c_str(), "a");
    if (f == nullptr) {
        error = "cannot open " + path;
        return false;
    }
    // The casts match %llu whatever type std::uint64_t is on the platform. A figure never set
    // prints its default, so mode_set_to_first_picture_ms then reads -1.000.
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
    // stdio buffers the text, so a full disk may show only when fclose writes it out.
    const bool ok = std::fclose(f) == 0;
    if (!ok) error = "cannot write " + path;
    return ok;
}

} // namespace host
