// A display server that goes away or refuses a request while the window is
// shown. Xlib's own answer to either is to end the process from inside the
// failed call; here the demo ends instead, as when the window is closed,
// and the program's thread ends the program with its files written.
#include "host/window/presenter.h"

namespace host {

namespace {

constexpr const char* DEMO_ENDED = "; the demo was ended";

} // namespace

void WindowPresenter::end_demo_locked(std::unique_lock<std::mutex>& lock, const std::string& why) {
    if (!window_shown_ || !failure_.empty()) return;
    failure_ = why + DEMO_ENDED;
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

} // namespace host
