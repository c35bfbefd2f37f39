#include "host/window/presenter.h"

#include "host/picture/title_text.h"
#include "host/window/x11_title.h"
#include "pc/console.h"

#include <cstdio>
#include <utility>

namespace host {

namespace {

using SteadyClock = std::chrono::steady_clock;

// How long the program's thread waits for the window to open or close, or
// its thread to end, before it gives up on it.
constexpr std::chrono::milliseconds WINDOW_REQUEST_TIMEOUT{10'000};
// Once a break was asked for, or where the program ends with its window
// still open (a break, an error) or its thread did not answer before, the
// program ends within a second whether the display server answers or not:
// this long is given to the window.
constexpr std::chrono::milliseconds AFTER_A_BREAK{400};
// How often a wait looks for a break (a signal cannot wake it).
constexpr std::chrono::milliseconds BREAK_POLL{20};
// The window thread wakes at least this often even when nothing happens, so
// that it never depends on a wake-up alone.
constexpr int IDLE_WAIT_MS = 250;

void set_title(SDL_Window* window, const std::string& title) {
    SDL_SetWindowTitle(window, title.c_str());
    set_x11_window_names(window, title);
}

double seconds_between(SteadyClock::time_point from, SteadyClock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

} // namespace

WindowPresenter::WindowPresenter(PresenterSettings settings, WindowKeys& keys)
    : settings_(std::move(settings)), keys_(keys), slot_(settings_.map) {}

WindowPresenter::~WindowPresenter() {
    if (!stop()) thread_.detach();
}

template <typename Done>
bool WindowPresenter::wait_for_window(std::unique_lock<std::mutex>& lock,
                                      std::chrono::milliseconds timeout, Done done) {
    const auto deadline = SteadyClock::now() + timeout;
    std::optional<SteadyClock::time_point> break_deadline;
    while (!done()) {
        const auto now = SteadyClock::now();
        if (!break_deadline && pc::break_requested()) break_deadline = now + AFTER_A_BREAK;
        const auto until = std::min(deadline, break_deadline.value_or(deadline));
        if (now >= until) return false;
        answered_.wait_until(lock, std::min(until, now + BREAK_POLL));
    }
    return true;
}

std::uint64_t WindowPresenter::ask_locked(const Requests& request) {
    Requests& asked = mailbox_.asked;
    if (request.open) asked.open = request.open;
    asked.close = asked.close || request.close;
    asked.quit = asked.quit || request.quit;
    post_wake_locked();
    return ++mailbox_.posted;
}

bool WindowPresenter::wait_answer(std::unique_lock<std::mutex>& lock, std::uint64_t number,
                                  std::chrono::milliseconds timeout) {
    return wait_for_window(lock, timeout, [&] { return mailbox_.answered >= number; });
}

void WindowPresenter::answer_locked(std::uint64_t number, std::string error) {
    mailbox_.answered = std::max(mailbox_.answered, number);
    mailbox_.error = std::move(error);
}

bool WindowPresenter::stop() {
    if (!thread_.joinable()) return true;
    std::unique_lock lock(mutex_);
    if (trouble_.connection_lost) {
        // The window thread is held in the X call that found the connection
        // broken, once it is done with the keys and this; it ends with the
        // process.
        answered_.wait(lock, [&] { return trouble_.lost_handled; });
        lock.unlock();
        thread_.detach();
        return true;
    }
    Requests request;
    request.quit = true;
    const std::uint64_t number = ask_locked(request);
    const auto patience =
        wake_.window_shown || trouble_.unanswered ? AFTER_A_BREAK : WINDOW_REQUEST_TIMEOUT;
    if (!wait_answer(lock, number, patience)) return false;
    lock.unlock();
    thread_.join();
    return true;
}

std::string WindowPresenter::failure() const {
    std::lock_guard lock(mutex_);
    return trouble_.failure;
}

std::string WindowPresenter::start() {
    std::unique_lock lock(mutex_);
    const std::uint64_t started = ++mailbox_.posted;
    lock.unlock();
    thread_ = std::thread([this] { thread_main(); });
    lock.lock();
    answered_.wait(lock, [&] { return mailbox_.answered >= started; });
    if (!mailbox_.error.empty()) {
        lock.unlock();
        thread_.join();
        std::lock_guard relock(mutex_);
        return mailbox_.error;
    }
    return {};
}

std::string WindowPresenter::open(const WindowMode& mode) {
    std::unique_lock lock(mutex_);
    if (trouble_.connection_lost) return CONNECTION_LOST;
    pacing_.restart();
    Requests request;
    request.open = OpenRequest{mode, SteadyClock::now()};
    if (!wait_answer(lock, ask_locked(request), WINDOW_REQUEST_TIMEOUT)) {
        trouble_.unanswered = true;
        // A break ends the program at its next console call, window or not.
        return pc::break_requested() ? "" : "the window did not open in time";
    }
    return mailbox_.error;
}

void WindowPresenter::close() {
    std::unique_lock lock(mutex_);
    if (trouble_.connection_lost) return;
    Requests request;
    request.close = true;
    if (!wait_answer(lock, ask_locked(request), WINDOW_REQUEST_TIMEOUT)) trouble_.unanswered = true;
}

void WindowPresenter::submit(const pc::Frame& frame, const pc::VideoMemory& memory,
                             Size virtual_screen) {
    const auto now = SteadyClock::now();
    std::lock_guard lock(mutex_);
    // The newest frame replaces one the window has not taken yet: frames are
    // dropped, the program is never slowed down.
    slot_.put(frame, memory, virtual_screen, now);
    if (!settings_.test_aids.stats_path.empty()) pacing_.received(frame, now);
    if (!wake_.timed) post_wake_locked();
}

void WindowPresenter::post_wake_locked() {
    asked_.notify_one();
    if (!wake_.window_shown || wake_.posted) return;
    if (wake_.by_x11) {
        window_wait_.wake();
        wake_.posted = true;
        return;
    }
    if (wake_.event == 0) return;
    SDL_Event e{};
    e.type = wake_.event;
    if (SDL_PushEvent(&e) > 0) wake_.posted = true;
}

void WindowPresenter::thread_main() {
    std::string error = start_video();
    const bool video = error.empty();
    if (video) {
        // Xlib's own answer to a broken connection or a refused request is
        // to end the process there and then, with the terminal still raw.
        on_x_connection_lost(&WindowPresenter::connection_lost, this);
        on_x_error(&WindowPresenter::request_failed, this);
        draw_path_ = probe_draw_path();
    }
    const std::uint32_t wake = video ? SDL_RegisterEvents(1) : 0;
    if (video && wake == static_cast<std::uint32_t>(-1)) error = "SDL has no user events left";
    {
        std::lock_guard lock(mutex_);
        wake_.event = error.empty() ? wake : 0;
        answer_locked(mailbox_.posted, error);
    }
    answered_.notify_all();
    if (!error.empty()) {
        if (video) SDL_Quit();
        return;
    }

    Shown shown;
    for (;;) {
        SDL_Event e;
        if (shown.window != nullptr && window_wait_.watching()) {
            wait_on_x11(shown);
        } else {
            if (shown.window != nullptr) {
                // SDL wakes this wait when the program's thread pushes an event.
                if (SDL_WaitEventTimeout(&e, IDLE_WAIT_MS) != 0) handle_event(shown, e);
            } else {
                // Without a window SDL could only poll for events; there are
                // none to wait for, only the program's requests.
                std::unique_lock lock(mutex_);
                asked_.wait_for(lock, std::chrono::milliseconds(IDLE_WAIT_MS),
                                [&] { return mailbox_.asked.any() || slot_.pending(); });
            }
            while (SDL_PollEvent(&e) != 0) handle_event(shown, e);
        }
        if (!handle_requests(shown)) break;
    }
    shown.drawing.detach();
    SDL_Quit();
    {
        std::lock_guard lock(mutex_);
        answer_locked(mailbox_.posted, {});
    }
    answered_.notify_all();
}

void WindowPresenter::wait_on_x11(Shown& shown) {
    // Events Xlib or SDL hold already come first; then the wait on the X
    // connection, which the program's thread can wake. SDL reads the
    // connection only when the wait says there is something to read: a
    // frame alone costs no read that finds nothing.
    bool pump = window_wait_.events_held() || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    if (!pump) {
        std::chrono::microseconds timeout{std::chrono::milliseconds(IDLE_WAIT_MS)};
        bool idle = true;
        {
            std::lock_guard lock(mutex_);
            const auto now = SteadyClock::now();
            if (slot_.pending() || mailbox_.asked.any()) {
                timeout = {};
            } else if (const auto until = shown.next.wait_until(now)) {
                // While frames come in step, the thread wakes for each by
                // the clock; one that comes late wakes it as before.
                wake_.timed = true;
                timeout = std::chrono::ceil<std::chrono::microseconds>(*until - now);
                idle = false;
            }
        }
        const WindowWait::Woken woken = window_wait_.wait(timeout);
        // Waiting a while without a frame, SDL gets its turn all the same.
        pump = woken == WindowWait::Woken::Connection || (woken == WindowWait::Woken::Time && idle);
    }
    if (pump) SDL_PumpEvents();
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
        handle_event(shown, e);
}

bool WindowPresenter::handle_requests(Shown& shown) {
    std::unique_lock lock(mutex_);
    wake_.posted = false;
    wake_.timed = false;
    const Requests asked = std::exchange(mailbox_.asked, {});
    // Each request is answered once carried out: an open unless a close
    // follows it, a close unless the thread is to end; a quit as it ends.
    const std::uint64_t taken = mailbox_.posted;
    const bool closing = asked.close || asked.quit;
    const bool new_frame = slot_.take(shown.frame);
    if (closing && !settings_.test_aids.stats_path.empty())
        pacing_.report(shown.stats, shown.opened_at);
    lock.unlock();

    if (asked.open) {
        std::string error = open_window(shown, *asked.open);
        {
            std::lock_guard relock(mutex_);
            if (!closing) answer_locked(taken, std::move(error));
            wake_.window_shown = shown.window != nullptr;
            wake_.by_x11 = wake_.window_shown && window_wait_.watch(shown.window);
        }
        answered_.notify_all();
    }
    if (new_frame && shown.window != nullptr) {
        shown.next.taken(shown.frame.frame, shown.frame.arrived);
        shown.has_frame = true;
        shown.frame_counted = false;
        // At a close the last frame is shown (and captured) there.
        if (!closing) render(shown, false);
    }
    if (closing) {
        close_window(shown);
        {
            std::lock_guard relock(mutex_);
            if (!asked.quit) answer_locked(taken, {});
            wake_.window_shown = false;
            wake_.by_x11 = false;
            window_wait_.stop_watching();
        }
        answered_.notify_all();
    }
    return !asked.quit;
}

std::string WindowPresenter::open_window(Shown& shown, const OpenRequest& request) {
    const WindowMode& mode = request.mode;
    const Scene scene{mode.frame, mode.virtual_screen, settings_.map};
    SDL_Rect usable{0, 0, 1024, 768};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
    const Size size = initial_window_size(scene, {usable.w, usable.h}, settings_.scale);
    shown.title = window_title(mode.mode, mode.frame, mode.virtual_screen);
    shown.titled = mode;

    if (shown.window == nullptr) {
        Uint32 flags = SDL_WINDOW_RESIZABLE;
        if (settings_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        shown.window = SDL_CreateWindow(shown.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, size.w, size.h, flags);
        if (shown.window == nullptr) return SDL_GetError();
        const std::string error = shown.drawing.attach(shown.window, draw_path_);
        if (!error.empty()) {
            SDL_DestroyWindow(shown.window);
            shown.window = nullptr;
            return error;
        }
        SDL_SetWindowMinimumSize(shown.window, 64, 48);
        // After the renderer, for which SDL may have made the X window anew.
        set_x11_window_names(shown.window, shown.title);
    } else {
        // A graphics mode set while a window is open: the same window, reshaped.
        set_title(shown.window, shown.title);
        if ((SDL_GetWindowFlags(shown.window) & SDL_WINDOW_FULLSCREEN) == 0)
            SDL_SetWindowSize(shown.window, size.w, size.h);
        shown.drawing.clear();
    }
    shown.has_frame = false;
    shown.close_key_sent = false;
    shown.text_scan = 0;
    shown.opened_at = request.at;
    shown.stats = WindowStats{};
    shown.next.restart();
    shown.stats.renderer = shown.drawing.name();
    shown.stats.vsync = shown.drawing.vsync();
    SDL_RaiseWindow(shown.window);
    return {};
}

void WindowPresenter::close_window(Shown& shown) {
    if (shown.window == nullptr) return;
    if (shown.has_frame) render(shown, !settings_.test_aids.capture_path.empty());
    if (!settings_.test_aids.stats_path.empty()) {
        SDL_GetWindowSize(shown.window, &shown.stats.window_w, &shown.stats.window_h);
        if (shown.stats.frames_shown > 0) {
            shown.stats.first_shown_s = seconds_between(shown.opened_at, shown.first_shown);
            shown.stats.last_shown_s = seconds_between(shown.opened_at, shown.last_shown);
        }
        std::string error;
        if (!append_window_stats(settings_.test_aids.stats_path, shown.stats, error))
            std::fprintf(stderr, "vgapan: window figures: %s\n", error.c_str());
    }
    shown.drawing.detach();
    SDL_DestroyWindow(shown.window);
    shown.window = nullptr;
    shown.has_frame = false;
}

void WindowPresenter::render(Shown& shown, bool capture) {
    if (!shown.has_frame || shown.window == nullptr) return;
    const pc::Frame& f = shown.frame.frame;
    const Size frame{f.width, f.height};
    if (frame.w <= 0 || frame.h <= 0 ||
        f.pixels.size() < static_cast<std::size_t>(frame.w) * static_cast<std::size_t>(frame.h))
        return;
    // The title follows the frames, and is made again only when what it
    // says may have changed.
    const WindowMode titled{f.mode, frame, shown.frame.virtual_screen};
    if (!(titled == shown.titled)) {
        shown.titled = titled;
        std::string title = window_title(f.mode, frame, shown.frame.virtual_screen);
        if (title != shown.title) {
            shown.title = std::move(title);
            set_title(shown.window, shown.title);
        }
    }
    if (!shown.drawing.draw(shown.frame, {settings_.map, settings_.scale},
                            capture ? settings_.test_aids.capture_path : std::string()))
        return;
    shown.stats.picture_scale = shown.drawing.picture_scale();
    // A frame drawn again (the window exposed, or closing) is no new frame;
    // one the window showed already counts as shown (it is what it shows).
    if (std::exchange(shown.frame_counted, true)) return;
    const auto now = SteadyClock::now();
    if (shown.stats.frames_shown == 0) {
        shown.first_shown = now;
        shown.stats.mode_set_to_first_picture_ms = 1000.0 * seconds_between(shown.opened_at, now);
    }
    shown.last_shown = now;
    ++shown.stats.frames_shown;
}

} // namespace host
