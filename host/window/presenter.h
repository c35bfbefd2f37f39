// The window's own thread: it owns every SDL video call (SDL wants them on
// the thread that made the window), opens and closes the window when asked,
// shows the newest frame handed to it, and turns the window's events into
// keys. The program's thread only hands over frames and never waits for the
// host's display, so emulated time stays exact whatever the host's refresh.
#pragma once

#include "host/window/capture.h"
#include "host/window/changed_blocks.h"
#include "host/window/keys.h"
#include "host/window/layout.h"
#include "host/window/x11_wait.h"
#include "pc/frame.h"
#include "pc/video_memory.h"

#include <SDL.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace host {

struct PresenterSettings {
    std::optional<int> scale; // fixed integer factor; unset: the largest that fits
    bool fullscreen = false;
    bool map = false;
    std::string capture_path; // PNG of the last presented window, at each close
    std::string stats_path;   // pacing figures, at each close
};

// What a graphics mode set tells the window.
struct WindowMode {
    std::uint8_t mode = 0;
    Size frame;          // visible pixels
    Size virtual_screen; // for the title and the map
};

class WindowPresenter {
public:
    explicit WindowPresenter(PresenterSettings settings, WindowKeys& keys);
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

    bool map_enabled() const { return settings_.map; }
    // What went wrong with the window while it was shown (its X connection
    // broke, its server reported an error), ending the demo as closing the
    // window does; empty if nothing did.
    std::string failure() const;

private:
    struct Shown; // the SDL side: window, renderer, textures

    struct FrameData {
        pc::Frame frame;
        std::unique_ptr<pc::VideoMemory> memory; // with the map only
        Size virtual_screen;
    };

    struct OpenRequest {
        WindowMode mode;
        std::chrono::steady_clock::time_point at;
    };

    void thread_main();
    // On the window thread, from the X call that found the connection
    // broken; that thread never comes back from it.
    static void connection_lost(void* presenter);
    // On the window thread, from an X call the server refused.
    static void request_failed(void* presenter, const char* text);
    // Ends the demo as closing the window does, if a window is shown, and
    // keeps `why` for the end of the program. Returns with the lock held.
    void end_demo_locked(std::unique_lock<std::mutex>& lock, const std::string& why);
    // Whether an accelerated renderer is worth having here (see renders_on_cpu).
    void probe_renderer();
    void post_wake_locked();
    // Takes what the program's thread has handed over; false once asked to quit.
    bool handle_requests(Shown& shown);
    void handle_event(Shown& shown, const SDL_Event& event);
    std::string open_window(Shown& shown, const OpenRequest& request);
    void close_window(Shown& shown);
    // Draws and presents the newest frame; `capture` also writes it to the
    // capture file.
    void render(Shown& shown, bool capture);
    bool render_direct(Shown& shown, bool capture);
    bool render_with_renderer(Shown& shown, bool capture);
    void send_close_key(Shown& shown);

    PresenterSettings settings_;
    WindowKeys& keys_;
    bool software_only_ = false; // the window thread's: no accelerated renderer worth having
    std::thread thread_;

    mutable std::mutex mutex_;
    std::condition_variable done_; // a request has been carried out
    std::condition_variable wake_; // the window thread has something to do (no window open)
    bool window_shown_ = false;    // events wake the window thread (a window is open)
    bool started_ = false;
    std::string start_error_;
    std::uint32_t wake_event_ = 0;
    WindowWait window_wait_;    // on X11, in place of SDL's wake-up event
    bool waits_on_x11_ = false; // the window thread waits in window_wait_
    bool wake_posted_ = false;
    bool quit_ = false;
    bool connection_lost_ = false;
    bool lost_handled_ = false; // connection_lost() is done with everything but its wait
    std::string failure_;

    std::optional<OpenRequest> open_request_;
    bool open_done_ = false;
    std::string open_error_;
    bool close_request_ = false;
    bool close_done_ = false;

    // The newest frame: its pixels and the video memory go through blocks
    // that carry only what changed; `pending_` holds the rest.
    FrameData pending_;
    ChangedBlocks pending_pixels_{256};
    ChangedBlocks pending_memory_{4096};
    bool frame_pending_ = false;
    // Frames handed over since the window opened, for the pacing figures.
    std::uint64_t frames_received_ = 0;
    std::uint64_t first_frame_ticks_ = 0;
    std::uint64_t last_frame_ticks_ = 0;
    std::uint64_t first_frame_number_ = 0;
    std::uint64_t last_frame_number_ = 0;
    std::uint64_t tenth_frame_number_ = 0;
    std::chrono::steady_clock::time_point tenth_received_{};
    std::chrono::steady_clock::time_point first_received_{};
    std::chrono::steady_clock::time_point last_received_{};
    // Host time less emulated time at each frame received, since the first:
    // steady while the emulated display keeps to host time, plus whatever
    // delayed that frame's hand-over. The least of it over seconds two and
    // three of the run (the first is start-up: the window opening, the
    // program settling) and over the last two seconds give the drift without
    // those delays; two seconds each, so that a host that starves the
    // program for a whole second still leaves frames on time in both.
    static constexpr std::size_t PACE_FRAMES = 60;
    static constexpr std::size_t PACE_WINDOW = 2 * PACE_FRAMES;
    double early_least_lag_s_ = 0;
    std::array<double, PACE_WINDOW> recent_lag_s_{};
};

} // namespace host
