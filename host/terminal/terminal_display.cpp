#include "host/terminal/terminal_display.h"

#include <algorithm>
#include <cstdlib>
#include <unistd.h>

namespace host {
namespace {

// Checked this often for a resize when no frame comes.
constexpr auto RESIZE_CHECK = std::chrono::milliseconds(100);

std::int64_t steady_now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

TerminalDisplay::TerminalDisplay(const TerminalDisplayConfig& config)
    : input_fd_(config.input_fd), depth_(config.colours.value_or(detect_colour_depth(
                                      std::getenv("TERM"), std::getenv("COLORTERM")))),
      graphics_(config.graphics), answer_timeout_(config.answer_timeout),
      answer_limit_(config.answer_limit),
      period_(std::chrono::nanoseconds(1'000'000'000LL / std::max(config.frames_per_second, 1))),
      screen_(config.fd, [this] { release(); }) {}

TerminalDisplay::~TerminalDisplay() {
    release();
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
    const bool can_ask = ::isatty(screen_.fd()) != 0 && same_terminal(screen_.fd(), input_fd_);
    if (can_ask && graphics_ != TerminalGraphics::Blocks) {
        // On the descriptor that never blocks: a terminal that reads nothing
        // must not keep the program waiting with no picture.
        std::string read;
        answers_ = ask_terminal(input_fd_, screen_.out_fd(), answer_timeout_, answer_limit_, read);
        if (keyboard_) keyboard_(read, !answers_.answered);
    }
    if (graphics_ == TerminalGraphics::Auto) {
        graphics_ = answers_.kitty   ? TerminalGraphics::Kitty
                    : answers_.sixel ? TerminalGraphics::Sixel
                                     : TerminalGraphics::Blocks;
    }
    // Forced or not, kitty images are edited in place only where the
    // terminal is known to carry the edits out; elsewhere they stay exact
    // sent whole.
    kitty_edits_ = kitty_edits_for(answers_.terminal);
    if (answers_.cell_width <= 0 && answers_.text_width > 0) {
        // Only the text area: the cells are that over the window's cells.
        const TerminalSize size = screen_.size();
        answers_.cell_width = answers_.text_width / std::max(size.columns, 1);
        answers_.cell_height = answers_.text_height / std::max(size.rows, 1);
    }
}

void TerminalDisplay::start() {
    choose_graphics();
    if (!encoder_)
        encoder_ = make_frame_encoder(graphics_, depth_,
                                      {answers_.cell_width, answers_.cell_height}, kitty_edits_);
    if (!active_.load()) {
        // A signal may cut any write off: with kitty images, one inside a
        // string.
        if (!screen_.take(encoder_->cut_off_end())) return;
    } else if (!screen_.clear()) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        stop_ = false;
        has_pending_ = false;
    }
    has_current_ = false;
    has_size_ = false;
    encoder_->invalidate();
    write_failed_ = false;
    cut_off_ = false;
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
    screen_.give_up_writes(true);
    wake_.notify_one();
    drawer_.join();
    screen_.give_up_writes(false);
}

void TerminalDisplay::release() {
    if (!active_.load()) return;
    stop_drawing();
    active_.store(false);
    std::string farewell;
    if (cut_off_) farewell += encoder_->cut_off_end();
    farewell += encoder_->farewell();
    screen_.leave(farewell);
}

void TerminalDisplay::present(const pc::PresentedFrame& frame) {
    // The terminal draws at its own rate: a frame it will not draw is not
    // scanned out.
    if (!active_.load(std::memory_order_relaxed)) return;
    if (steady_now_ns() < next_due_ns_.load(std::memory_order_relaxed)) return;
    const pc::FrameInfo& info = frame.info();
    // Kitty images pan on the terminal's side: video memory is all they
    // need while the view is a rectangle of it.
    const bool from_memory = encoder_->source(info) == FrameSource::Memory;
    const pc::Frame* pixels = from_memory ? nullptr : &frame.frame();
    {
        std::lock_guard lock(mutex_);
        pending_.from_memory = from_memory;
        if (from_memory) {
            static_cast<pc::FrameInfo&>(pending_.frame) = info;
            if (!pending_.memory) pending_.memory = std::make_unique<pc::VideoMemory>();
            *pending_.memory = frame.memory();
        } else {
            pending_.frame = *pixels;
        }
        has_pending_ = true;
    }
    wake_.notify_one();
}

void TerminalDisplay::draw_loop() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
        wake_.wait_for(lock, RESIZE_CHECK,
                       [this] { return stop_ || has_pending_ || screen_.relayout_pending(); });
        if (stop_) break;
        const bool resized = screen_.take_relayout();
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

void TerminalDisplay::draw(const HandedFrame& frame, bool relayout) {
    out_.clear();
    if (relayout || !has_size_) {
        size_ = screen_.size();
        has_size_ = true;
    }
    // After a resize the terminal may have moved or dropped what it showed.
    if (relayout) encoder_->invalidate();
    if (frame.from_memory)
        encoder_->encode_from_memory(frame.frame, *frame.memory, size_, out_);
    else
        encoder_->encode(frame.frame, size_, out_);
    finish_draw(encoder_->last_was_full());
}

void TerminalDisplay::finish_draw(bool full) {
    if (out_.empty()) return;
    if (!screen_.send(out_)) {
        // Cut off: whatever the terminal shows now, the next draw is whole.
        encoder_->invalidate();
        has_size_ = false;
        cut_off_ = true;
        // The terminal is gone or refuses output: stop drawing rather than
        // fail on every frame. Refused while the process stops, or given up
        // because the drawing stops, it is no failure.
        if (!TerminalScreen::suspended() && !screen_.giving_up_writes()) write_failed_ = true;
        return;
    }
    std::lock_guard lock(statistics_mutex_);
    ++statistics_.frames_drawn;
    statistics_.bytes_sent += out_.size();
    statistics_.largest_update = std::max<std::uint64_t>(statistics_.largest_update, out_.size());
    if (full) ++statistics_.full_redraws;
}

TerminalDisplay::Statistics TerminalDisplay::statistics() const {
    std::lock_guard lock(statistics_mutex_);
    return statistics_;
}

std::unique_ptr<TerminalBackend> make_terminal_backend(const TerminalDisplayConfig& config) {
    return std::make_unique<TerminalBackend>(config);
}

} // namespace host
