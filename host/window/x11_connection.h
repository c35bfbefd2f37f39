// The window's connection to the X server: the wait on it, and what happens
// when it breaks or the server refuses a request.
//
// Waiting for the window's events or for the program's thread, without a
// round trip through the X server for every frame. SDL wakes its own event
// wait by sending the window an X event, which the server echoes back; on
// X11 the window thread can instead wait on the X connection itself and on
// an event counter the program's thread bumps.
#pragma once

#include <SDL.h>

#include <chrono>
#include <functional>

struct _XDisplay; // Xlib's Display

namespace host {

class WindowWait {
public:
    WindowWait();
    ~WindowWait();
    WindowWait(const WindowWait&) = delete;
    WindowWait& operator=(const WindowWait&) = delete;

    // Takes up `window`'s X connection; false where there is none (another
    // video driver, or no counter), and SDL's own wait has to serve.
    bool watch(SDL_Window* window);
    void stop_watching() { connection_ = -1; }
    bool watching() const { return connection_ >= 0; }

    // Whether Xlib holds events it has read already, which no wait on the
    // connection would see (asked without reading from it).
    bool events_held() const;
    enum class Woken { Connection, Wake, Time };
    // Blocks until the X connection has something to read (for SDL), wake()
    // was called, or `timeout` has passed, and says which came first. SDL
    // must have taken every event Xlib has already read (events_held) first.
    Woken wait(std::chrono::microseconds timeout);
    // From any thread.
    void wake();

private:
    int counter_ = -1;
    int connection_ = -1;
    _XDisplay* display_ = nullptr;
};

// Makes `lost(context)` what happens when an X call finds the connection to
// the X server broken (the server gone, the client killed). It runs on the
// thread of that call, which is then held there for good: Xlib would end the
// process as soon as it returned, and the program's thread is to end the
// program instead. False where the video driver is not X11.
bool on_x_connection_lost(void (*lost)(void* context), void* context);

// Makes `error(context, text)` what happens when the X server reports an
// error for a request, in place of Xlib's default, which ends the process.
// The call goes on afterwards. False where the video driver is not X11.
bool on_x_error(void (*error)(void* context, const char* text), void* context);

// Makes the X calls of `requests` on `display` and waits for the server's
// answer to them. An error the server reports for one of them is taken
// here, as the answer no, and is no failure of the window.
bool x_requests_accepted(_XDisplay* display, const std::function<void()>& requests);

} // namespace host
