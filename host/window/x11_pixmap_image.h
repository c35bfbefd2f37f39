// Pixels for a pixmap on the X server: 32-bit XRGB written here and sent a
// rectangle at a time. Through shared memory (MIT-SHM) where the server
// shares this machine's, so that sending is a short request and the server
// copies; in the request itself where it does not (a server elsewhere).
#pragma once

#include "host/picture/picture_layout.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <cstdint>
#include <vector>

namespace host {

class PixmapImage {
public:
    // For a depth-24 pixmap of `size`. Not ok() where the server's depth-24
    // pixels are not XRGB in this machine's byte order.
    PixmapImage(Display* display, Size size);
    ~PixmapImage();
    PixmapImage(const PixmapImage&) = delete;
    PixmapImage& operator=(const PixmapImage&) = delete;

    bool ok() const { return image_ != nullptr; }
    bool shared() const { return shared_; }
    Size size() const { return size_; }
    std::uint32_t* row(int y) {
        return reinterpret_cast<std::uint32_t*>(image_->data) +
               static_cast<std::ptrdiff_t>(y) * pitch();
    }
    std::ptrdiff_t pitch() const { return image_->bytes_per_line / 4; } // pixels a row

    // Sends `r` of the pixels to the same place in `pixmap`, drawn with `gc`.
    void put(Drawable pixmap, GC gc, const PixelRect& r);

private:
    bool attach_shared();

    Display* display_;
    Size size_;
    XImage* image_ = nullptr;
    XShmSegmentInfo segment_{};
    bool shared_ = false;
    std::vector<std::uint32_t> own_; // the pixels where they are not shared
};

} // namespace host
