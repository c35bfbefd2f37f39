#include "host/terminal/terminal_display.h"

#include "host/posix/fd_io.h"
#include "host/posix/signals.h"
#include "host/posix/terminal_mode.h"
#include "host/terminal/tty_output.h"
#include "pc/console.h"

#include <algorithm>
#include <csignal>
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
// way; then the end of a
// synchronized update, default colours, line wrap, cursor, primary screen
// (restoring the cursor saved on the way in).
constexpr char LEAVE_SEQUENCE[] = "\x18\x1b[?2026l\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";
// Ends a kitty image's command (an APC string, which CAN may not end) cut
// off half way: sent before the leave sequence where kitty images are drawn.
constexpr char END_STRING[] = "\x1b\\";

// Set by SIGWINCH; the drawing thread lays the picture out again.
std::atomic<bool> terminal_resized{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void on_window_change(int) {
    terminal_resized.store(true);
}

// The display that has the terminal, for the host's terminal restore.
std::atomic<TerminalDisplay*> display_with_screen{nullptr};

// Guards held text against the display giving the terminal back meanwhile.
std::mutex held_mutex;

// What a signal handler writes to give the terminal back: the leave sequence
// and then as much held text as fits. Plain static storage, so that the
// handler can write it at any moment.
constexpr std::size_t SIGNAL_HELD_CAPACITY = 8192;
char signal_restore[sizeof END_STRING - 1 + sizeof LEAVE_SEQUENCE - 1 + SIGNAL_HELD_CAPACITY];
std::size_t signal_restore_size = 0;

// The same terminal: one descriptor, or two that open the same device.
bool same_terminal(int a, int b) {
    if (a == b) return true;
    struct stat sa {};
    struct stat sb {};
    return ::isatty(a) != 0 && ::isatty(b) != 0 && ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 &&
           sa.st_rdev == sb.st_rdev;
}

void give_back_screen() {
    if (TerminalDisplay* d = display_with_screen.load()) d->release();
}

// Checked this often for a resize when no frame comes.
constexpr auto RESIZE_CHECK = std::chrono::milliseconds(100);

std::int64_t steady_now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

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

TerminalDisplay::TerminalDisplay(const TerminalDisplayConfig& config)
    : fd_(config.fd), out_fd_(fd_), input_fd_(config.input_fd),
      depth_(config.colours.value_or(
          detect_colour_depth(std::getenv("TERM"), std::getenv("COLORTERM")))),
      graphics_(config.graphics), answer_timeout_(config.answer_timeout),
      answer_limit_(config.answer_limit),
      period_(std::chrono::nanoseconds(1'000'000'000LL / std::max(config.frames_per_second, 1))),
      encoder_(depth_) {
    // A terminal of its own that never blocks: a terminal nobody reads must
    // not keep the drawing, or the end, waiting for ever.
    if (const int own = open_non_blocking_tty(fd_); own >= 0) out_fd_ = own;
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    action.sa_handler = on_window_change;
    ::sigaction(SIGWINCH, &action, nullptr);
}

TerminalDisplay::~TerminalDisplay() {
    release();
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = SIG_DFL;
    ::sigaction(SIGWINCH, &action, nullptr);
    if (out_fd_ != fd_) ::close(out_fd_);
}

const char* TerminalDisplay::restore_sequence() {
    return LEAVE_SEQUENCE;
}

void TerminalDisplay::mode_changed(const pc::ModeInfo& info) {
    if (info.graphics) {
        // A new mode (or the same one set again) is drawn afresh.
        stop_drawing();
        start();
    } else {
        release();
    }
}

// Asked once, at the first graphics mode: the answers do not change while
// the program runs, and asking costs a round trip.
void TerminalDisplay::choose_graphics() {
    if (asked_) return;
    asked_ = true;
    const bool can_ask = ::isatty(fd_) != 0 && same_terminal(fd_, input_fd_);
    if (can_ask && graphics_ != TerminalGraphics::Blocks) {
        // On the descriptor that never blocks: a terminal that reads nothing
        // must not keep the program waiting with no picture.
        std::string read;
        answers_ = ask_terminal(input_fd_, out_fd_, answer_timeout_, answer_limit_, read);
        if (keyboard_) keyboard_(read, !answers_.answered);
    }
    if (graphics_ == TerminalGraphics::Auto) {
        graphics_ = answers_.kitty   ? TerminalGraphics::Kitty
                    : answers_.sixel ? TerminalGraphics::Sixel
                                     : TerminalGraphics::Blocks;
    }
    if (answers_.cell_width <= 0 && answers_.text_width > 0) {
        // Only the text area: the cells are that over the window's cells.
        const TerminalSize size = query_terminal_size(fd_);
        answers_.cell_width = answers_.text_width / std::max(size.columns, 1);
        answers_.cell_height = answers_.text_height / std::max(size.rows, 1);
    }
}

void TerminalDisplay::start() {
    choose_graphics();
    if (!active_.load()) {
        if (!send(ENTER_SEQUENCE)) return;
        // From now on every way out gives the screen back, a signal's too.
        std::lock_guard lock(held_mutex);
        held_.clear();
        // A signal may cut any write off: with kitty images, one inside a
        // string.
        signal_restore_size = 0;
        if (graphics_ == TerminalGraphics::Kitty) {
            std::memcpy(signal_restore, END_STRING, sizeof END_STRING - 1);
            signal_restore_size = sizeof END_STRING - 1;
        }
        std::memcpy(signal_restore + signal_restore_size, LEAVE_SEQUENCE,
                    sizeof LEAVE_SEQUENCE - 1);
        signal_restore_size += sizeof LEAVE_SEQUENCE - 1;
        display_with_screen.store(this);
        TerminalMode::set_screen_restore(give_back_screen, signal_restore, signal_restore_size,
                                         out_fd_);
        TerminalMode::set_screen_retake(ENTER_SEQUENCE, sizeof ENTER_SEQUENCE - 1,
                                        signal_restore_size);
    } else if (!send("\x1b[0m\x1b[2J")) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        stop_ = false;
        has_pending_ = false;
    }
    has_current_ = false;
    sampler_.reset();
    if (graphics_ == TerminalGraphics::Sixel || graphics_ == TerminalGraphics::Kitty) {
        if (!pixels_) pixels_.emplace(graphics_);
        pixels_->invalidate();
    }
    encoder_.invalidate();
    write_failed_ = false;
    cut_off_ = false;
    retakes_seen_ = TerminalMode::screen_retakes();
    next_due_ns_.store(0);
    active_.store(true);
    drawer_ = std::thread([this] { draw_loop(); });
}

void TerminalDisplay::stop_drawing() {
    if (!drawer_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    // A write the terminal does not take is given up, not waited out.
    giving_up_.store(true);
    wake_.notify_one();
    drawer_.join();
    giving_up_.store(false);
}

void TerminalDisplay::release() {
    if (!active_.load()) return;
    stop_drawing();
    active_.store(false);
    std::string held;
    {
        std::lock_guard lock(held_mutex);
        TerminalDisplay* self = this;
        if (display_with_screen.compare_exchange_strong(self, nullptr))
            TerminalMode::clear_screen_restore();
        held.swap(held_);
    }
    // The image goes with the alternate screen in every kitty-protocol
    // terminal; deleted here as well, so that none is left behind in one
    // that keeps it.
    if (graphics_ == TerminalGraphics::Kitty) {
        if (cut_off_) send(END_STRING);
        send(KITTY_DELETE);
    }
    // What came for the terminal meanwhile goes to the primary screen.
    if (send(LEAVE_SEQUENCE) && !held.empty()) send(held);
}

bool TerminalDisplay::hold_for_terminal(int fd, std::string_view text) {
    if (display_with_screen.load() == nullptr) return false;
    std::lock_guard lock(held_mutex);
    TerminalDisplay* d = display_with_screen.load();
    if (d == nullptr || !same_terminal(d->fd_, fd)) return false;
    d->held_.append(text);
    // Longer bytes for a signal handler; the ones before stay valid.
    const std::size_t room = sizeof signal_restore - signal_restore_size;
    if (room > 0 && !text.empty()) {
        const std::size_t n = std::min(room, text.size());
        std::memcpy(signal_restore + signal_restore_size, text.data(), n);
        signal_restore_size += n;
        TerminalMode::grow_screen_restore(signal_restore_size);
    }
    return true;
}

void TerminalDisplay::present(const pc::Frame& frame, const pc::VideoMemory&) {
    if (!active_.load(std::memory_order_relaxed)) return;
    if (steady_now_ns() < next_due_ns_.load(std::memory_order_relaxed)) return;
    {
        std::lock_guard lock(mutex_);
        pending_ = frame;
        has_pending_ = true;
    }
    wake_.notify_one();
}

void TerminalDisplay::draw_loop() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
        wake_.wait_for(lock, RESIZE_CHECK, [this] {
            return stop_ || has_pending_ || terminal_resized.load() ||
                   TerminalMode::screen_retakes() != retakes_seen_;
        });
        if (stop_) break;
        // A continue after a stop took the screen again, cleared: as a resize.
        const unsigned retakes = TerminalMode::screen_retakes();
        const bool retaken = retakes != retakes_seen_;
        retakes_seen_ = retakes;
        const bool resized = terminal_resized.exchange(false) || retaken;
        if (has_pending_) {
            std::swap(pending_, current_);
            has_pending_ = false;
            has_current_ = true;
        } else if (!resized || !has_current_) {
            continue;
        }
        // Draws keep to a grid of one period, so that with frames coming at
        // the emulated refresh the terminal still gets its full rate on
        // average; after a pause the next draw waits half a period at least.
        const std::int64_t now = steady_now_ns();
        next_due_ns_.store(
            std::max(next_due_ns_.load() + period_.count(), now + period_.count() / 2));
        lock.unlock();
        if (!write_failed_) draw(current_, resized);
        lock.lock();
    }
}

void TerminalDisplay::draw(const pc::Frame& frame, bool relayout) {
    out_.clear();
    if (pixels_) {
        if (relayout || !pixels_->valid()) {
            size_ = query_terminal_size(fd_);
            pixels_->invalidate();
        }
        const CellPixels cell = cell_pixels(size_, {answers_.cell_width, answers_.cell_height});
        pixels_->encode(frame, size_, cell, out_);
        finish_draw(pixels_->last_was_full());
        return;
    }
    if (relayout || !sampler_ || sampler_->frame_width() != frame.width ||
        sampler_->frame_height() != frame.height) {
        const TerminalSize size = query_terminal_size(fd_);
        const PictureLayout layout =
            fit_picture(size, MONITOR_ASPECT, cells_for_frame(frame.width, frame.height));
        if (!sampler_ || size != size_ || layout != sampler_->layout() ||
            sampler_->frame_width() != frame.width || sampler_->frame_height() != frame.height) {
            size_ = size;
            sampler_.emplace(frame.width, frame.height, layout);
        }
        // After a resize the terminal may have moved or dropped what it showed.
        if (relayout) encoder_.invalidate();
    }
    sampler_->render(frame, depth_, grid_);
    encoder_.encode(grid_, sampler_->layout(), size_.columns, out_);
    finish_draw(encoder_.last_was_full());
}

void TerminalDisplay::finish_draw(bool full) {
    if (out_.empty()) return;
    if (!send(out_)) {
        // Cut off: whatever the terminal shows now, the next draw is whole.
        encoder_.invalidate();
        if (pixels_) pixels_->invalidate();
        cut_off_ = true;
        // The terminal is gone or refuses output: stop drawing rather than
        // fail on every frame. Refused while the process stops, or given up
        // because the drawing stops, it is no failure.
        if (!TerminalMode::screen_suspended() && !giving_up_.load()) write_failed_ = true;
        return;
    }
    std::lock_guard lock(statistics_mutex_);
    ++statistics_.frames_drawn;
    statistics_.bytes_sent += out_.size();
    statistics_.largest_update = std::max<std::uint64_t>(statistics_.largest_update, out_.size());
    if (full) ++statistics_.full_redraws;
}

bool TerminalDisplay::send(std::string_view bytes) {
    return TerminalMode::write_to_screen(out_fd_, bytes.data(), bytes.size(),
                                         [this](std::chrono::milliseconds stalled) {
                                             return giving_up_.load() || give_up_on_break(stalled);
                                         });
}

TerminalDisplay::Statistics TerminalDisplay::statistics() const {
    std::lock_guard lock(statistics_mutex_);
    return statistics_;
}

std::unique_ptr<TerminalBackend> make_terminal_backend(const TerminalDisplayConfig& config) {
    return std::make_unique<TerminalBackend>(config);
}

} // namespace host
