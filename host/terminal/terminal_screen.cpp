#include "host/terminal/terminal_screen.h"

#include "host/posix/signals.h"
#include "host/posix/terminal_mode.h"
#include "host/terminal/tty_output.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {
namespace {

// Alternate screen (saving the cursor), cursor hidden, line wrap off, then a
// clear in the default colours.
constexpr char ENTER_SEQUENCE[] = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[0m\x1b[2J";
// CAN ends an escape sequence (a sixel image's DCS among them) cut off half
// way; then the end of a synchronized update, default colours, line wrap,
// cursor, primary screen (restoring the cursor saved on the way in).
constexpr char LEAVE_SEQUENCE[] = "\x18\x1b[?2026l\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";
constexpr char CLEAR[] = "\x1b[0m\x1b[2J";

int positive_variable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return 0;
    char* end = nullptr;
    const long n = std::strtol(value, &end, 10);
    return end != value && *end == '\0' && n > 0 && n < 100000 ? static_cast<int>(n) : 0;
}

} // namespace

TerminalSize query_terminal_size(int fd) {
    TerminalSize size;
    winsize ws{};
    if (::ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        size.columns = ws.ws_col;
        size.rows = ws.ws_row;
        size.pixel_width = ws.ws_xpixel;
        size.pixel_height = ws.ws_ypixel;
        return size;
    }
    if (const int columns = positive_variable("COLUMNS")) size.columns = columns;
    if (const int rows = positive_variable("LINES")) size.rows = rows;
    return size;
}

bool same_terminal(int a, int b) {
    if (a == b) return true;
    struct stat sa {};
    struct stat sb {};
    return ::isatty(a) != 0 && ::isatty(b) != 0 && ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 &&
           sa.st_rdev == sb.st_rdev;
}

TerminalScreen::TerminalScreen(int fd, std::function<void()> give_back)
    : fd_(fd), out_fd_(fd), give_back_(std::move(give_back)) {
    static_assert(sizeof LEAVE_SEQUENCE - 1 <= SEQUENCE_CAPACITY);
    // A terminal of its own that never blocks: a terminal nobody reads must
    // not keep the drawing, or the end, waiting for ever.
    if (const int own = open_non_blocking_tty(fd_); own >= 0) out_fd_ = own;
    watch_terminal_resizes();
}

TerminalScreen::~TerminalScreen() {
    leave({});
    stop_watching_terminal_resizes();
    if (out_fd_ != fd_) ::close(out_fd_);
}

const char* TerminalScreen::restore_sequence() {
    return LEAVE_SEQUENCE;
}

bool TerminalScreen::take(std::string_view cut_off_end) {
    if (!send(ENTER_SEQUENCE)) return false;
    std::lock_guard lock(held_mutex_);
    held_.clear();
    const std::size_t prefix = std::min(cut_off_end.size(), PREFIX_CAPACITY);
    if (prefix > 0) std::memcpy(restore_, cut_off_end.data(), prefix);
    std::memcpy(restore_ + prefix, LEAVE_SEQUENCE, sizeof LEAVE_SEQUENCE - 1);
    restore_size_ = prefix + sizeof LEAVE_SEQUENCE - 1;
    restore_leave_size_ = restore_size_;
    // The host's restore reaches this screen through `give_back_`: the owner
    // stops drawing before the screen is left.
    TerminalMode::set_screen_restore(
        [](void* self) {
            auto* screen = static_cast<TerminalScreen*>(self);
            if (screen->give_back_)
                screen->give_back_();
            else
                screen->leave({});
        },
        this, restore_, restore_size_, out_fd_);
    TerminalMode::set_screen_retake(ENTER_SEQUENCE, sizeof ENTER_SEQUENCE - 1, restore_size_);
    retakes_seen_ = TerminalMode::screen_retakes();
    taken_.store(true);
    return true;
}

bool TerminalScreen::clear() {
    retakes_seen_ = TerminalMode::screen_retakes();
    return send(CLEAR);
}

void TerminalScreen::leave(std::string_view farewell) {
    std::string held;
    {
        std::lock_guard lock(held_mutex_);
        if (!taken_.exchange(false)) return;
        TerminalMode::clear_screen_restore();
        held.swap(held_);
    }
    if (!farewell.empty()) send(farewell);
    // What came for the terminal meanwhile goes to the primary screen.
    if (send(LEAVE_SEQUENCE) && !held.empty()) send(held);
}

bool TerminalScreen::send(std::string_view bytes) {
    return TerminalMode::write_to_screen(out_fd_, bytes.data(), bytes.size(),
                                         [this](std::chrono::milliseconds stalled) {
                                             return giving_up_.load() || give_up_on_break(stalled);
                                         });
}

bool TerminalScreen::hold(int fd, std::string_view text) {
    if (!taken_.load()) return false;
    std::lock_guard lock(held_mutex_);
    if (!taken_.load() || !same_terminal(fd_, fd)) return false;
    held_.append(text);
    // Longer bytes for a signal handler; the ones before stay valid.
    const std::size_t room = restore_leave_size_ + HELD_CAPACITY - restore_size_;
    if (room > 0 && !text.empty()) {
        const std::size_t n = std::min(room, text.size());
        std::memcpy(restore_ + restore_size_, text.data(), n);
        restore_size_ += n;
        TerminalMode::grow_screen_restore(restore_size_);
    }
    return true;
}

bool TerminalScreen::take_relayout() {
    const unsigned retakes = TerminalMode::screen_retakes();
    const bool retaken = retakes != retakes_seen_;
    retakes_seen_ = retakes;
    return take_terminal_resize() || retaken;
}

bool TerminalScreen::relayout_pending() const {
    return terminal_resize_pending() || TerminalMode::screen_retakes() != retakes_seen_;
}

bool TerminalScreen::suspended() {
    return TerminalMode::screen_suspended();
}

} // namespace host
