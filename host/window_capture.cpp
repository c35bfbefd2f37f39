/*
 * Writes what the window showed to disk: a picture as an RGB PNG, and the statistics as lines of
 * text. Both functions return false with a message in `error` when they fail and leave `error`
 * alone when they succeed, so a caller may test the string instead of the result.
 */
#include "host/window_capture.h"

#include <cstdio>
#include <png.h>

namespace host {

bool write_rgb_png(const std::string& path, const std::vector<std::uint32_t>& argb, int width,
                   int height, std::string& error) {
    std::vector<unsigned char> rgb(static_cast<std::size_t>(width) *
                                   static_cast<std::size_t>(height) * 3);
    // Bounded by both buffers: pixels missing from `argb` stay black, and surplus ones are
    // ignored.
    for (std::size_t i = 0; i < rgb.size() / 3 && i < argb.size(); ++i) {
        // The casts keep the low byte after each shift, so 0xFF112233 becomes 0x11, 0x22, 0x33 and
        // the alpha is dropped.
        rgb[3 * i] = static_cast<unsigned char>(argb[i] >> 16);
        rgb[3 * i + 1] = static_cast<unsigned char>(argb[i] >> 8);
        rgb[3 * i + 2] = static_cast<unsigned char>(argb[i]);
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    // The stride counts components, three to a pixel, so the rows lie without padding: 640 pixels
    // make a stride of 1920.
    if (png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), width * 3, nullptr) == 0) {
        error = image.message;
        return false;
    }
    return true;
}

bool append_window_stats(const std::string& path, const WindowStats& s, std::string& error) {
    // Appending keeps earlier blocks; the closing "end" line marks where each one stops.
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
    // Buffered text may reach the file only on closing, so the result of fclose decides whether
    // the write succeeded.
    const bool ok = std::fclose(f) == 0;
    if (!ok) error = "cannot write " + path;
    return ok;
}

} // namespace host
