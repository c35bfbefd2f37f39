#include "host/window/x11_connection.h"

#include <SDL_syswm.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <unistd.h>

#if defined(__linux__)
#include <sys/eventfd.h>
#endif

namespace host {

WindowWait::WindowWait() {
#if defined(__linux__)
    counter_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
#endif
}

WindowWait::~WindowWait() {
    if (counter_ >= 0) ::close(counter_);
}

bool WindowWait::watch(SDL_Window* window) {
    connection_ = -1;
    display_ = nullptr;
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (counter_ >= 0 && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE &&
        info.subsystem == SDL_SYSWM_X11 && info.info.x11.display != nullptr) {
        display_ = info.info.x11.display;
        connection_ = ConnectionNumber(display_);
    }
#else
    (void)window;
#endif
    return connection_ >= 0;
}

bool WindowWait::events_held() const {
#if defined(SDL_VIDEO_DRIVER_X11)
    return display_ != nullptr && XEventsQueued(display_, QueuedAlready) > 0;
#else
    return false;
#endif
}

WindowWait::Woken WindowWait::wait(std::chrono::microseconds timeout) {
    pollfd fds[2] = {{connection_, POLLIN, 0}, {counter_, POLLIN, 0}};
#if defined(__linux__)
    // To the microsecond: the window thread sleeps until a frame is due.
    const auto us = std::max<std::int64_t>(timeout.count(), 0);
    const timespec t{static_cast<time_t>(us / 1'000'000), static_cast<long>(us % 1'000'000) * 1000};
    const int ready = ::ppoll(fds, 2, &t, nullptr);
#else
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(timeout).count();
    const int ready = ::poll(fds, 2, static_cast<int>(ms));
#endif
    if (ready <= 0) return Woken::Time;
    if ((fds[1].revents & POLLIN) != 0) {
        std::uint64_t count = 0;
        while (::read(counter_, &count, sizeof count) < 0 && errno == EINTR) {}
    }
    return fds[0].revents != 0 ? Woken::Connection : Woken::Wake;
}

void WindowWait::wake() {
    if (counter_ < 0) return;
    const std::uint64_t one = 1;
    while (::write(counter_, &one, sizeof one) < 0 && errno == EINTR) {}
}

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

// What Xlib's error handlers reach. They are called with no context of their
// own, so this is kept here, for the process: the window's one mutable state
// outside its objects.
struct XErrorCalls {
    void (*lost)(void*) = nullptr;
    void* lost_context = nullptr;
    void (*failed)(void*, const char*) = nullptr;
    void* failed_context = nullptr;
    bool catching = false; // in x_requests_accepted
    bool caught = false;
};
XErrorCalls x_error_calls;

int on_io_error(Display*) {
    if (x_error_calls.lost != nullptr) x_error_calls.lost(x_error_calls.lost_context);
    for (;;) ::pause();
}

int on_request_error(Display* display, XErrorEvent* event) {
    if (x_error_calls.catching) {
        x_error_calls.caught = true;
        return 0;
    }
    char text[128] = {};
    // Looks the text up locally; no request goes to the server.
    XGetErrorText(display, event->error_code, text, sizeof text);
    if (x_error_calls.failed != nullptr) x_error_calls.failed(x_error_calls.failed_context, text);
    return 0;
}

bool x11_driver() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && std::strcmp(driver, "x11") == 0;
}

} // namespace
#endif

bool on_x_connection_lost(void (*lost)(void* context), void* context) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (!x11_driver()) return false;
    x_error_calls.lost = lost;
    x_error_calls.lost_context = context;
    XSetIOErrorHandler(on_io_error);
    return true;
#else
    (void)lost;
    (void)context;
    return false;
#endif
}

bool on_x_error(void (*error)(void* context, const char* text), void* context) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (!x11_driver()) return false;
    x_error_calls.failed = error;
    x_error_calls.failed_context = context;
    XSetErrorHandler(on_request_error);
    return true;
#else
    (void)error;
    (void)context;
    return false;
#endif
}

bool x_requests_accepted(_XDisplay* display, const std::function<void()>& requests) {
#if defined(SDL_VIDEO_DRIVER_X11)
    // Errors of earlier requests are still the window's.
    XSync(display, False);
    const XErrorHandler previous = XSetErrorHandler(on_request_error);
    x_error_calls.catching = true;
    x_error_calls.caught = false;
    requests();
    XSync(display, False);
    x_error_calls.catching = false;
    XSetErrorHandler(previous);
    return !x_error_calls.caught;
#else
    (void)display;
    (void)requests;
    return false;
#endif
}

} // namespace host
