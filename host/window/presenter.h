// The window's own thread: it owns every SDL video call (SDL wants them on
// the thread that made the window), opens and closes the window when asked,
// shows the newest frame handed to it, and turns the window's events into
// keys. The program's thread only hands over frames and never waits for the
// host's display, so emulated time stays exact whatever the host's refresh.
//
// Its parts: presenter.cpp (the thread, its request mailbox and the frame
// hand-over), video_start.cpp (SDL start-up and the video driver),
// window_events.cpp (the window's events and keys), drawing.cpp (what is
// drawn, by the renderer or the processor), connection_loss.cpp (a display
// server gone or refusing); the SDL-free parts (layout, frame hand-over,
// pacing figures) are host/picture/'s.
#pragma once

#include "host/keys/host_key.h"
#include "host/picture/frame_slot.h"
#include "host/picture/next_frame.h"
#include "host/picture/pacing_stats.h"
#include "host/picture/picture_layout.h"
#include "host/picture/render_choice.h"
#include "host/window/drawing.h"
#include "host/window/sdl_keys.h"
#include "host/window/x11_connection.h"
#include "pc/frame.h"
#include "pc/video_memory.h"

#include <SDL.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace host {

// For the tests and for measuring, never needed otherwise; empty: none.
struct WindowTestAids {
    std::string capture_path; // a PNG of the window as last presented, at each close
    std::string stats_path;   // pacing figures (pacing_stats.h), appended at each close
};

struct PresenterSettings {
    std::optional<int> scale; // fixed integer factor; unset: the largest that fits
    bool fullscreen = false;
    bool map = false;
    HostKeyHandler host_keys; // the capture keys; none: they do nothing
    WindowTestAids test_aids;
};

// What a graphics mode set tells the window.
struct WindowMode {
    std::uint8_t mode = 0;
    Size frame;          // visible pixels
    Size virtual_screen; // for the title and the map
    bool operator==(const WindowMode&) const = default;
};

class WindowPresenter {
public:
    WindowPresenter(PresenterSettings settings, WindowKeys& keys);
    // Ends the window thread (see stop), or leaves it where it is stuck.
    ~WindowPresenter();
    WindowPresenter(const WindowPresenter&) = delete;
    WindowPresenter& operator=(const WindowPresenter&) = delete;

    // Starts SDL video on the window thread. An empty string when it runs,
    // else why it cannot.
    std::string start();

    // Opens the window for a graphics mode (or reshapes the open one);
    // returns once it is there. An empty string, or why it could not open.
    std::string open(const WindowMode& mode);
    // Closes the window (text mode again); returns once it is gone.
    void close();
    // The frame just scanned out, with video memory when the map needs it.
    // Copies and returns at once: never waits for the host's display.
    void submit(const pc::Frame& frame, const pc::VideoMemory& memory, Size virtual_screen);

    // What went wrong with the window while it was shown (its X connection
    // broke, its server reported an error), ending the demo as closing the
    // window does; empty if nothing did.
    std::string failure() const;

    // Ends the window thread, its window closed. False where it did not
    // answer in time: it is held in a call to a display server that does
    // not answer (stopped, say). It is left there, and with it this object
    // and the keys it fills, which the caller must then leave alive.
    bool stop();

private:
    static constexpr pc::Keystroke CLOSE_KEY{
        13, 0x1C}; // closing the window ends the demo as Enter does
    static constexpr const char* CONNECTION_LOST = "the connection to the display server was lost";

    struct OpenRequest {
        WindowMode mode;
        std::chrono::steady_clock::time_point at;
    };
    // What the program's thread asks of the window thread; the window thread
    // takes it whole and carries it out in this order.
    struct Requests {
        std::optional<OpenRequest> open;
        bool close = false;
        bool quit = false;
        bool any() const { return open.has_value() || close || quit; }
    };
    // The requests and their answers. Each request is numbered as it is
    // posted (the start is the first); the window thread answers by number,
    // all it has taken once they are carried out.
    struct Mailbox {
        Requests asked;             // posted, not taken yet
        std::uint64_t posted = 0;   // requests posted
        std::uint64_t answered = 0; // of them, carried out (a quit: the thread has ended)
        std::string error;          // the last answer's: empty, or why it failed
    };
    // How the program's thread wakes the window thread.
    struct Wake {
        bool window_shown = false; // a window is open: its events wake the window thread
        bool by_x11 = false;       // it waits in window_wait_
        std::uint32_t event = 0;   // else SDL's wake-up event
        bool posted = false;       // one is on its way
        // The window thread waits for the next frame by the clock: a new
        // frame needs no wake-up (requests still do).
        bool timed = false;
    };
    // What went wrong between the threads.
    struct Trouble {
        bool unanswered = false; // the window thread did not carry out a request in time
        bool connection_lost = false;
        bool lost_handled = false; // connection_lost() is done with everything but its wait
        std::string failure;       // what ended the demo, for the end of the program
    };

    // The window thread's own: the window and what it shows.
    struct Shown {
        SDL_Window* window = nullptr;
        WindowDrawing drawing;
        ShownFrame frame;
        bool has_frame = false;
        bool frame_counted = false; // among the frames shown
        std::string title;
        WindowMode titled; // what the title says
        bool close_key_sent = false;
        std::uint8_t text_scan = 0; // scan code of the key whose character comes as text
        std::chrono::steady_clock::time_point opened_at{};
        WindowStats stats;
        NextFrame next; // when the next frame is due
        std::chrono::steady_clock::time_point first_shown{};
        std::chrono::steady_clock::time_point last_shown{};
    };

    // Waits for `done` under `lock`: up to `timeout`, and no longer than a
    // moment once a break was asked for (a signal ends the program then,
    // whether or not the display server answers).
    template <typename Done>
    bool wait_for_window(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds timeout,
                         Done done);

    void thread_main();
    // video_start.cpp. Empty once SDL video runs, else why it cannot.
    static std::string start_video();
    // Posts `request` (beside what is not taken yet) and returns its number.
    std::uint64_t ask_locked(const Requests& request);
    // Waits for the answer to request `number`, up to `timeout`.
    bool wait_answer(std::unique_lock<std::mutex>& lock, std::uint64_t number,
                     std::chrono::milliseconds timeout);
    // The window thread's answer to the requests up to `number`.
    void answer_locked(std::uint64_t number, std::string error);
    void post_wake_locked();
    // Takes what the program's thread has handed over; false once asked to quit.
    bool handle_requests(Shown& shown);
    // On X11: waits for the window's events, a request or the next frame,
    // and hands the events to handle_event.
    void wait_on_x11(Shown& shown);
    std::string open_window(Shown& shown, const OpenRequest& request);
    void close_window(Shown& shown);
    // Draws and presents the newest frame; `capture` also writes it to the
    // capture file.
    void render(Shown& shown, bool capture);

    // window_events.cpp
    void handle_event(Shown& shown, const SDL_Event& event);
    void send_close_key(Shown& shown);
    void toggle_fullscreen(Shown& shown);

    // connection_loss.cpp. On the window thread, from the X call that found
    // the connection broken; that thread never comes back from it.
    static void connection_lost(void* presenter);
    // On the window thread, from an X call the server refused.
    static void request_failed(void* presenter, const char* text);
    // Ends the demo as closing the window does, if a window is shown, and
    // keeps `why` for the end of the program. Returns with the lock held.
    void end_demo_locked(std::unique_lock<std::mutex>& lock, const std::string& why);

    PresenterSettings settings_;
    WindowKeys& keys_;
    DrawPath draw_path_ = DrawPath::Renderer; // the window thread's
    std::thread thread_;

    WindowWait window_wait_; // on X11, in place of SDL's wake-up event

    // Between the threads, under mutex_.
    mutable std::mutex mutex_;
    std::condition_variable answered_; // a request has been carried out
    std::condition_variable asked_;    // the window thread has something to do (no window open)
    Mailbox mailbox_;
    Wake wake_;
    Trouble trouble_;
    FrameSlot slot_;
    PacingRecorder pacing_; // frames handed over since the window opened
};

} // namespace host
