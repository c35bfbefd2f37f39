#include "host/window/presenter.h"

#include "host/window/map.h"
#include "host/window/presenter_state.h"
#include "pc/clock.h"
#include "pc/console.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace host {

using window_detail::seconds_between;
using window_detail::SteadyClock;

namespace {

// How long the program's thread waits for the window to open or close before
// it gives up on it.
constexpr auto WINDOW_REQUEST_TIMEOUT = std::chrono::seconds(10);
// The window thread wakes at least this often even when nothing happens, so
// that it never depends on a wake-up alone.
constexpr int IDLE_WAIT_MS = 250;
constexpr pc::Keystroke CLOSE_KEY{13, 0x1C}; // closing the window ends the demo as Enter does
constexpr const char* CONNECTION_LOST = "the connection to the display server was lost";
constexpr const char* DEMO_ENDED = "; the demo was ended";

// All of a frame but its pixels. A field added to pc::Frame must be copied
// here as well; the size check makes the compiler say so (on the 64-bit
// hosts the program is built for).
static_assert(sizeof(void*) != 8 || sizeof(pc::Frame) == 120,
              "pc::Frame changed: copy its new fields in frame_header");
pc::Frame frame_header(const pc::Frame& f) {
    return pc::Frame{.width = f.width,
                     .height = f.height,
                     .scan_lines_per_row = f.scan_lines_per_row,
                     .pixels = {},
                     .palette = f.palette,
                     .number = f.number,
                     .ticks = f.ticks,
                     .mode = f.mode,
                     .start_address = f.start_address,
                     .pel_panning = f.pel_panning,
                     .bytes_per_line = f.bytes_per_line};
}

bool named_in_environment(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

} // namespace

WindowPresenter::WindowPresenter(PresenterSettings settings, WindowKeys& keys)
    : settings_(std::move(settings)), keys_(keys) {}

WindowPresenter::~WindowPresenter() {
    if (!thread_.joinable()) return;
    {
        std::unique_lock lock(mutex_);
        if (connection_lost_) {
            // The window thread is held in the X call that found the
            // connection broken, once it is done with the keys and this;
            // it ends with the process.
            done_.wait(lock, [&] { return lost_handled_; });
            thread_.detach();
            return;
        }
        quit_ = true;
        post_wake_locked();
    }
    thread_.join();
}

std::string WindowPresenter::failure() const {
    std::lock_guard lock(mutex_);
    return failure_;
}

void WindowPresenter::end_demo_locked(std::unique_lock<std::mutex>& lock, const std::string& why) {
    if (!window_shown_ || !failure_.empty()) return;
    failure_ = why + DEMO_ENDED;
    // The demo ends as it does when the window is closed; the program's
    // thread then ends the program, its files written.
    lock.unlock();
    keys_.push(CLOSE_KEY);
    lock.lock();
}

void WindowPresenter::connection_lost(void* presenter) {
    auto& self = *static_cast<WindowPresenter*>(presenter);
    std::unique_lock lock(self.mutex_);
    self.connection_lost_ = true;
    self.end_demo_locked(lock, "the window's connection to the display server was lost");
    self.window_shown_ = false;
    self.waits_on_x11_ = false;
    self.open_done_ = true;
    self.open_error_ = CONNECTION_LOST;
    self.close_done_ = true;
    self.lost_handled_ = true;
    // Under the lock, so that nothing here is touched once the program's
    // thread has seen it and gone on to end the program.
    self.done_.notify_all();
}

void WindowPresenter::request_failed(void* presenter, const char* text) {
    auto& self = *static_cast<WindowPresenter*>(presenter);
    std::unique_lock lock(self.mutex_);
    self.end_demo_locked(lock, std::string("the window's display server refused a request (") +
                                   text + ")");
}

std::string WindowPresenter::start() {
    thread_ = std::thread([this] { thread_main(); });
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return started_; });
    if (!start_error_.empty()) {
        lock.unlock();
        thread_.join();
        std::lock_guard relock(mutex_);
        return start_error_;
    }
    return {};
}

std::string WindowPresenter::open(const WindowMode& mode) {
    std::unique_lock lock(mutex_);
    if (connection_lost_) return CONNECTION_LOST;
    open_request_ = OpenRequest{mode, SteadyClock::now()};
    open_done_ = false;
    frames_received_ = 0;
    post_wake_locked();
    if (!done_.wait_for(lock, WINDOW_REQUEST_TIMEOUT, [&] { return open_done_; }))
        return "the window did not open in time";
    return open_error_;
}

void WindowPresenter::close() {
    std::unique_lock lock(mutex_);
    if (connection_lost_) return;
    close_request_ = true;
    close_done_ = false;
    post_wake_locked();
    done_.wait_for(lock, WINDOW_REQUEST_TIMEOUT, [&] { return close_done_; });
}

void WindowPresenter::submit(const pc::Frame& frame, const pc::VideoMemory& memory,
                             Size virtual_screen) {
    const auto now = SteadyClock::now();
    std::lock_guard lock(mutex_);
    // The newest frame replaces one the window has not taken yet: frames are
    // dropped, the program is never slowed down.
    pending_.frame = frame_header(frame);
    pending_pixels_.write(frame.pixels.data(), frame.pixels.size());
    if (settings_.map)
        pending_memory_.write(reinterpret_cast<const std::uint8_t*>(memory.cells.data()),
                              sizeof memory.cells);
    pending_.virtual_screen = virtual_screen;
    frame_pending_ = true;
    if (frames_received_ == 0) {
        first_frame_ticks_ = frame.ticks;
        first_frame_number_ = frame.number;
        first_received_ = now;
    }
    ++frames_received_;
    if (frames_received_ == 10) {
        tenth_frame_number_ = frame.number;
        tenth_received_ = now;
    }
    last_frame_ticks_ = frame.ticks;
    last_frame_number_ = frame.number;
    last_received_ = now;
    const double lag_s =
        std::chrono::duration<double>(now - first_received_).count() -
        static_cast<double>(frame.ticks - first_frame_ticks_) / pc::TICKS_PER_SECOND;
    if (frames_received_ == PACE_FRAMES)
        early_least_lag_s_ = lag_s;
    else if (frames_received_ > PACE_FRAMES && frames_received_ < PACE_FRAMES + PACE_WINDOW)
        early_least_lag_s_ = std::min(early_least_lag_s_, lag_s);
    recent_lag_s_[frames_received_ % PACE_WINDOW] = lag_s;
    post_wake_locked();
}

void WindowPresenter::post_wake_locked() {
    wake_.notify_one();
    if (!window_shown_ || wake_posted_) return;
    if (waits_on_x11_) {
        window_wait_.wake();
        wake_posted_ = true;
        return;
    }
    if (wake_event_ == 0) return;
    SDL_Event e{};
    e.type = wake_event_;
    if (SDL_PushEvent(&e) > 0) wake_posted_ = true;
}

void WindowPresenter::thread_main() {
    // The host handles SIGINT and SIGTERM itself (they are the break).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    std::string error;
    bool video = false;
    // Only the display servers the environment names are tried: SDL would
    // otherwise go on to drivers that show nothing (offscreen), or let a
    // Wayland library complain on standard error that it found no
    // compositor. A driver the user names in SDL_VIDEODRIVER is taken as it is.
    std::string where = "SDL_VIDEODRIVER";
    if (!named_in_environment("SDL_VIDEODRIVER")) {
        std::string servers;
        where.clear();
        if (named_in_environment("DISPLAY")) {
            servers = "x11";
            where = std::string("DISPLAY=") + std::getenv("DISPLAY");
        }
        // A compositor's socket named by a relative WAYLAND_DISPLAY lies in
        // XDG_RUNTIME_DIR; without it the Wayland library would only say so
        // on standard error.
        const bool wayland_named = named_in_environment("WAYLAND_DISPLAY");
        const bool wayland_reachable = wayland_named && (std::getenv("WAYLAND_DISPLAY")[0] == '/' ||
                                                         named_in_environment("XDG_RUNTIME_DIR"));
        if (wayland_reachable) {
            servers += servers.empty() ? "wayland" : ",wayland";
            where += std::string(where.empty() ? "" : " or ") +
                     "WAYLAND_DISPLAY=" + std::getenv("WAYLAND_DISPLAY");
        }
        if (servers.empty() && wayland_named)
            error = std::string("WAYLAND_DISPLAY=") + std::getenv("WAYLAND_DISPLAY") +
                    " names a display server, but XDG_RUNTIME_DIR, where its socket is, is not set";
        else if (servers.empty())
            error = "neither DISPLAY nor WAYLAND_DISPLAY names a display server";
        else
            SDL_SetHint(SDL_HINT_VIDEODRIVER, servers.c_str());
    }
    if (error.empty()) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
            video = true;
        else
            error = "no display server reachable at " + where + " (SDL: " + SDL_GetError() + ")";
    }
    if (error.empty()) {
        // Xlib's own answer to a broken connection or a refused request is
        // to end the process there and then, with the terminal still raw.
        on_x_connection_lost(&WindowPresenter::connection_lost, this);
        on_x_error(&WindowPresenter::request_failed, this);
        probe_renderer();
    }
    const std::uint32_t wake = error.empty() ? SDL_RegisterEvents(1) : 0;
    if (error.empty() && wake == static_cast<std::uint32_t>(-1))
        error = "SDL has no user events left";
    {
        std::lock_guard lock(mutex_);
        started_ = true;
        start_error_ = error;
        wake_event_ = error.empty() ? wake : 0;
    }
    done_.notify_all();
    if (!error.empty()) {
        if (video) SDL_Quit();
        return;
    }

    Shown shown;
    for (;;) {
        SDL_Event e;
        if (shown.window != nullptr && window_wait_.watching()) {
            // Events Xlib has read already come first; then the wait on the
            // X connection, which the program's thread can wake.
            if (SDL_PollEvent(&e) != 0)
                handle_event(shown, e);
            else
                window_wait_.wait(IDLE_WAIT_MS);
        } else if (shown.window != nullptr) {
            // SDL wakes this wait when the program's thread pushes an event.
            if (SDL_WaitEventTimeout(&e, IDLE_WAIT_MS) != 0) handle_event(shown, e);
        } else {
            // Without a window SDL could only poll for events; there are none
            // to wait for, only the program's requests.
            std::unique_lock lock(mutex_);
            wake_.wait_for(lock, std::chrono::milliseconds(IDLE_WAIT_MS), [&] {
                return quit_ || open_request_.has_value() || close_request_ || frame_pending_;
            });
        }
        while (SDL_PollEvent(&e) != 0) handle_event(shown, e);
        if (!handle_requests(shown)) break;
    }
    close_window(shown);
    SDL_Quit();
}

void WindowPresenter::probe_renderer() {
    // Asked for by name: the user's choice stands.
    if (SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr) return;
    // Without a graphics device the only OpenGL there is runs on the
    // processor; loading it just to see that costs a tenth of a second.
    if (!window_detail::graphics_device_present()) {
        software_only_ = true;
        return;
    }
    SDL_Window* window = SDL_CreateWindow("vgapan", SDL_WINDOWPOS_UNDEFINED,
                                          SDL_WINDOWPOS_UNDEFINED, 16, 16, SDL_WINDOW_HIDDEN);
    if (window == nullptr) return;
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    // OpenGL drawn by the processor costs far more than SDL's own software
    // renderer writing straight into the window.
    if (renderer != nullptr && window_detail::renders_on_cpu(renderer)) software_only_ = true;
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
}

bool WindowPresenter::handle_requests(Shown& shown) {
    std::unique_lock lock(mutex_);
    wake_posted_ = false;
    const bool quit = quit_;
    const std::optional<OpenRequest> open = std::exchange(open_request_, std::nullopt);
    const bool close = std::exchange(close_request_, false);
    const bool new_frame = std::exchange(frame_pending_, false);
    if (new_frame) {
        std::vector<std::uint8_t> pixels = std::move(shown.frame.frame.pixels);
        shown.frame.frame = pending_.frame;
        pixels.resize(pending_pixels_.size());
        pending_pixels_.read(pixels.data(), pixels.size());
        shown.frame.frame.pixels = std::move(pixels);
        shown.frame.virtual_screen = pending_.virtual_screen;
        if (settings_.map) {
            if (!shown.frame.memory) shown.frame.memory = std::make_unique<pc::VideoMemory>();
            pending_memory_.read(reinterpret_cast<std::uint8_t*>(shown.frame.memory->cells.data()),
                                 sizeof shown.frame.memory->cells);
        }
    }
    if (close || quit) {
        shown.stats.frames_received = frames_received_;
        shown.stats.first_frame_ticks = first_frame_ticks_;
        shown.stats.last_frame_ticks = last_frame_ticks_;
        shown.stats.first_frame_number = first_frame_number_;
        shown.stats.last_frame_number = last_frame_number_;
        if (frames_received_ > 0) {
            shown.stats.first_received_s = seconds_between(shown.opened_at, first_received_);
            shown.stats.last_received_s = seconds_between(shown.opened_at, last_received_);
        }
        if (frames_received_ >= 10) {
            shown.stats.tenth_frame_number = tenth_frame_number_;
            shown.stats.tenth_received_s = seconds_between(shown.opened_at, tenth_received_);
        }
        if (frames_received_ >= PACE_FRAMES + 2 * PACE_WINDOW) {
            shown.stats.early_least_lag_s = early_least_lag_s_;
            shown.stats.late_least_lag_s =
                *std::min_element(recent_lag_s_.begin(), recent_lag_s_.end());
        }
    }
    lock.unlock();

    if (open) {
        const std::string error = open_window(shown, *open);
        {
            std::lock_guard relock(mutex_);
            open_done_ = true;
            open_error_ = error;
            window_shown_ = shown.window != nullptr;
            waits_on_x11_ = window_shown_ && window_wait_.watch(shown.window);
        }
        done_.notify_all();
    }
    if (new_frame && shown.window != nullptr) {
        shown.has_frame = true;
        shown.frame_counted = false;
        // At a close the last frame is shown (and captured) there.
        if (!close && !quit) render(shown, false);
    }
    if (close || quit) {
        close_window(shown);
        {
            std::lock_guard relock(mutex_);
            close_done_ = true;
            window_shown_ = false;
            waits_on_x11_ = false;
            window_wait_.stop_watching();
        }
        done_.notify_all();
    }
    return !quit;
}

std::string WindowPresenter::open_window(Shown& shown, const OpenRequest& request) {
    const WindowMode& mode = request.mode;
    const Scene scene{mode.frame, mode.virtual_screen, settings_.map};
    SDL_Rect usable{0, 0, 1024, 768};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
    const Size size = initial_window_size(scene, {usable.w, usable.h}, settings_.scale);
    shown.title = window_detail::window_title(mode.mode, mode.frame, mode.virtual_screen);

    if (shown.window == nullptr) {
        Uint32 flags = SDL_WINDOW_RESIZABLE;
        if (settings_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        shown.window = SDL_CreateWindow(shown.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, size.w, size.h, flags);
        if (shown.window == nullptr) return SDL_GetError();
        // Vsync where the host has it (it blocks only this thread); where
        // everything is drawn by the processor anyway, the picture goes
        // straight into the window's pixels (the map too), or where those
        // are not 32-bit XRGB, through SDL's software renderer.
        if (!software_only_)
            shown.renderer = SDL_CreateRenderer(
                shown.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        if (shown.renderer == nullptr) {
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
            const SDL_Surface* surface = SDL_GetWindowSurface(shown.window);
            shown.direct = surface != nullptr && surface->format->BytesPerPixel == 4 &&
                           surface->format->Rmask == 0x00FF0000u &&
                           surface->format->Gmask == 0x0000FF00u &&
                           surface->format->Bmask == 0x000000FFu;
        }
        if (shown.renderer == nullptr && !shown.direct) {
            // The window's own pixels, without a texture in between.
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
            shown.renderer = SDL_CreateRenderer(shown.window, -1, SDL_RENDERER_SOFTWARE);
        }
        if (shown.renderer == nullptr && !shown.direct) {
            const std::string error = SDL_GetError();
            SDL_DestroyWindow(shown.window);
            shown.window = nullptr;
            return error;
        }
        if (shown.renderer != nullptr) {
            SDL_RendererInfo info{};
            SDL_GetRendererInfo(shown.renderer, &info);
            shown.renderer_name = info.name != nullptr ? info.name : "";
            shown.render_targets = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
            shown.vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
        } else {
            shown.renderer_name = "window surface";
            shown.vsync = false;
        }
        SDL_SetWindowMinimumSize(shown.window, 64, 48);
    } else {
        // A graphics mode set while a window is open: the same window, reshaped.
        SDL_SetWindowTitle(shown.window, shown.title.c_str());
        if (!settings_.fullscreen) SDL_SetWindowSize(shown.window, size.w, size.h);
    }
    shown.has_frame = false;
    shown.presented.valid = false;
    shown.close_key_sent = false;
    shown.text_scan = 0;
    shown.opened_at = request.at;
    shown.stats = WindowStats{};
    shown.stats.renderer = shown.renderer_name;
    shown.stats.vsync = shown.vsync;
    shown.direct_surface = nullptr;
    if (shown.direct) {
        if (SDL_Surface* surface = SDL_GetWindowSurface(shown.window)) {
            SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
            SDL_UpdateWindowSurface(shown.window);
        }
    } else {
        SDL_SetRenderDrawColor(shown.renderer, 0, 0, 0, 255);
        SDL_RenderClear(shown.renderer);
        SDL_RenderPresent(shown.renderer);
    }
    SDL_RaiseWindow(shown.window);
    return {};
}

void WindowPresenter::close_window(Shown& shown) {
    if (shown.window == nullptr) return;
    if (shown.has_frame) render(shown, !settings_.capture_path.empty());
    if (!settings_.stats_path.empty()) {
        SDL_GetWindowSize(shown.window, &shown.stats.window_w, &shown.stats.window_h);
        if (shown.stats.frames_shown > 0) {
            shown.stats.first_shown_s = seconds_between(shown.opened_at, shown.first_shown);
            shown.stats.last_shown_s = seconds_between(shown.opened_at, shown.last_shown);
        }
        std::string error;
        if (!append_window_stats(settings_.stats_path, shown.stats, error))
            std::fprintf(stderr, "vgapan: window figures: %s\n", error.c_str());
    }
    shown.frame_texture.reset();
    shown.prescaled_texture.reset();
    shown.map_texture.reset();
    shown.frame_texture_size = shown.prescaled_size = shown.map_texture_size = {};
    if (shown.renderer != nullptr) SDL_DestroyRenderer(shown.renderer);
    SDL_DestroyWindow(shown.window);
    shown.renderer = nullptr;
    shown.direct = false;
    shown.direct_surface = nullptr;
    shown.window = nullptr;
    shown.has_frame = false;
    shown.presented.valid = false;
}

void WindowPresenter::send_close_key(Shown& shown) {
    if (shown.window == nullptr || shown.close_key_sent) return;
    shown.close_key_sent = true;
    keys_.push(CLOSE_KEY);
}

void WindowPresenter::handle_event(Shown& shown, const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT:
        send_close_key(shown);
        break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            send_close_key(shown);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_EXPOSED:
            // What the window showed may be gone: drawn again in full.
            shown.repaint = true;
            render(shown, false);
            break;
        default:
            break;
        }
        break;
    case SDL_KEYDOWN: {
        if (shown.window == nullptr) break;
        const KeyDown k =
            translate_key_down(e.key.keysym.scancode, e.key.keysym.sym, e.key.keysym.mod);
        switch (k.kind) {
        case KeyDown::Kind::Key:
            keys_.push(k.key);
            break;
        case KeyDown::Kind::Text:
            shown.text_scan = k.key.scan;
            break;
        case KeyDown::Kind::Break:
            pc::request_typed_break();
            keys_.wake();
            break;
        case KeyDown::Kind::Nothing:
            break;
        }
        break;
    }
    case SDL_TEXTINPUT:
        if (shown.window == nullptr) break;
        for (const pc::Keystroke& k : translate_text(e.text.text, shown.text_scan)) keys_.push(k);
        shown.text_scan = 0;
        break;
    default:
        break;
    }
}

} // namespace host
