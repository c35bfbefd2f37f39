/*
 * Lets a thread sleep in poll() on the X connection's socket and an event counter together, so
 * that X traffic or a wake() from another thread ends the sleep. watch() supplies the socket,
 * wait() blocks and drains the counter, wake() adds to it. The rest routes Xlib's two process-wide
 * error handlers to callbacks kept in file-level variables.
 */
#include "host/window/x11_wait.h"

#include <SDL_syswm.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <poll.h>
#include <unistd.h>

#if defined(__linux__)
#include <sys/eventfd.h>
#endif

namespace host {

WindowWait::WindowWait() {
#if defined(__linux__)
    // Where eventfd fails or the system is not Linux, counter_ stays negative: watch() then
    // refuses and wake() does nothing.
    counter_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
#endif
}

WindowWait::~WindowWait() {
    if (counter_ >= 0) ::close(counter_);
}

bool WindowWait::watch(SDL_Window* window) {
    connection_ = -1;
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    // SDL fills `info` only for the version it is told, so this comes before the query.
    SDL_VERSION(&info.version);
    if (counter_ >= 0 && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE &&
        info.subsystem == SDL_SYSWM_X11 && info.info.x11.display != nullptr)
        connection_ = ConnectionNumber(info.info.x11.display);
#else
    (void)window;
#endif
    return connection_ >= 0;
}

void WindowWait::wait(int timeout_ms) {
    // poll() ignores an entry with a negative descriptor, so after stop_watching() only the
    // counter or the timeout ends the wait.
    pollfd fds[2] = {{connection_, POLLIN, 0}, {counter_, POLLIN, 0}};
    if (::poll(fds, 2, timeout_ms) > 0 && (fds[1].revents & POLLIN) != 0) {
        std::uint64_t count = 0;
        // One read takes the whole count and sets it to zero, so three wake() calls before a wait
        // end one wait, not three.
        while (::read(counter_, &count, sizeof count) < 0 && errno == EINTR) {}
    }
}

void WindowWait::wake() {
    if (counter_ < 0) return;
    const std::uint64_t one = 1;
    while (::write(counter_, &one, sizeof one) < 0 && errno == EINTR) {}
}

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

void (*connection_lost)(void*) = nullptr;
void* connection_lost_context = nullptr;

int on_io_error(Display*) {
    if (connection_lost != nullptr) connection_lost(connection_lost_context);
    for (;;) ::pause();
}

void (*request_failed)(void*, const char*) = nullptr;
void* request_failed_context = nullptr;

int on_request_error(Display* display, XErrorEvent* event) {
    char text[128] = {};
    // Looks the text up locally; no request goes to the server.
    XGetErrorText(display, event->error_code, text, sizeof text);
    if (request_failed != nullptr) request_failed(request_failed_context, text);
    return 0;
}

// An SDL built with X11 may be running another driver, so the running one is asked. The name is
// null until SDL's video is initialised, so handlers must be installed after that.
bool x11_driver() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && std::strcmp(driver, "x11") == 0;
}

} // namespace
#endif

bool on_x_connection_lost(void (*lost)(void* context), void* context) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (!x11_driver()) return false;
    connection_lost = lost;
    connection_lost_context = context;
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
    request_failed = error;
    request_failed_context = context;
    XSetErrorHandler(on_request_error);
    return true;
#else
    (void)error;
    (void)context;
    return false;
#endif
}

} // namespace host
