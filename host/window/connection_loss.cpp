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
    if (!wake_.window_shown || !trouble_.failure.empty()) return;
    trouble_.failure = why + DEMO_ENDED;
    lock.unlock();
    keys_.push(CLOSE_KEY);
    lock.lock();
}

void WindowPresenter::connection_lost(void* presenter) {
    auto& self = *static_cast<WindowPresenter*>(presenter);
    std::unique_lock lock(self.mutex_);
    self.trouble_.connection_lost = true;
    self.end_demo_locked(lock, "the window's connection to the display server was lost");
    self.wake_.window_shown = false;
    self.wake_.by_x11 = false;
    // Every request asked so far is answered: none will be carried out.
    self.answer_locked(self.mailbox_.posted, CONNECTION_LOST);
    self.trouble_.lost_handled = true;
    // Under the lock, so that nothing here is touched once the program's
    // thread has seen it and gone on to end the program.
    self.answered_.notify_all();
}

void WindowPresenter::request_failed(void* presenter, const char* text) {
    auto& self = *static_cast<WindowPresenter*>(presenter);
    std::unique_lock lock(self.mutex_);
    self.end_demo_locked(lock, std::string("the window's display server refused a request (") +
                                   text + ")");
}

} // namespace host
