#include "host/window/x11_pixmap_image.h"

#include "host/window/x11_connection.h"

#include <bit>
#include <cstring>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace host {

namespace {

constexpr int DEPTH = 24;

// Xlib frees an image's pixels and extension data with it; both are ours.
void destroy(XImage* image) {
    image->data = nullptr;
    image->obdata = nullptr;
    XDestroyImage(image);
}

// Shared memory is this machine's: only a server on it can attach it.
bool server_is_local(Display* display) {
    const char* name = DisplayString(display);
    return name != nullptr && (name[0] == ':' || std::strncmp(name, "unix:", 5) == 0);
}

bool xrgb_here(const XImage* image) {
    const int order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    return image->bits_per_pixel == 32 && image->byte_order == order;
}

} // namespace

PixmapImage::PixmapImage(Display* display, Size size) : display_(display), size_(size) {
    if (size.w <= 0 || size.h <= 0) return;
    if (server_is_local(display) && XShmQueryExtension(display) != False) {
        image_ = XShmCreateImage(display, nullptr, DEPTH, ZPixmap, nullptr, &segment_,
                                 static_cast<unsigned>(size.w), static_cast<unsigned>(size.h));
        if (image_ != nullptr && (!xrgb_here(image_) || !attach_shared())) {
            destroy(image_);
            image_ = nullptr;
        }
    }
    if (image_ != nullptr) return;
    own_.assign(static_cast<std::size_t>(size.w) * static_cast<std::size_t>(size.h), 0);
    image_ =
        XCreateImage(display, nullptr, DEPTH, ZPixmap, 0, reinterpret_cast<char*>(own_.data()),
                     static_cast<unsigned>(size.w), static_cast<unsigned>(size.h), 32, size.w * 4);
    if (image_ != nullptr && !xrgb_here(image_)) {
        destroy(image_);
        image_ = nullptr;
    }
}

bool PixmapImage::attach_shared() {
    const std::size_t bytes =
        static_cast<std::size_t>(image_->bytes_per_line) * static_cast<std::size_t>(size_.h);
    segment_.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (segment_.shmid < 0) return false;
    void* at = shmat(segment_.shmid, nullptr, 0);
    if (at != reinterpret_cast<void*>(-1)) {
        segment_.shmaddr = static_cast<char*>(at);
        segment_.readOnly = False;
        shared_ = x_requests_accepted(display_, [&] { XShmAttach(display_, &segment_); });
    }
    // Removed once both sides have let go of it, however the process ends.
    shmctl(segment_.shmid, IPC_RMID, nullptr);
    if (!shared_) {
        if (at != reinterpret_cast<void*>(-1)) shmdt(at);
        return false;
    }
    image_->data = segment_.shmaddr;
    return true;
}

PixmapImage::~PixmapImage() {
    if (image_ == nullptr) return;
    if (shared_) {
        XShmDetach(display_, &segment_);
        shmdt(segment_.shmaddr);
    }
    destroy(image_);
}

void PixmapImage::put(Drawable pixmap, GC gc, const PixelRect& r) {
    if (r.w <= 0 || r.h <= 0) return;
    const auto w = static_cast<unsigned>(r.w);
    const auto h = static_cast<unsigned>(r.h);
    if (shared_)
        XShmPutImage(display_, pixmap, gc, image_, r.x, r.y, r.x, r.y, w, h, False);
    else
        XPutImage(display_, pixmap, gc, image_, r.x, r.y, r.x, r.y, w, h);
}

} // namespace host
