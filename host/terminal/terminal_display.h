// The terminal back-end: the host terminal shows the emulated display while a
// graphics mode is set, in half-block cells or sixel or kitty images, and is
// given back as it was at the return to text mode or whenever the program
// ends.
#pragma once

#include "host/backend/backend.h"
#include "host/terminal/colour.h"
#include "host/terminal/frame_encoder.h"
#include "host/terminal/kitty_edits.h"
#include "host/terminal/layout.h"
#include "host/terminal/terminal_answers.h"
#include "host/terminal/terminal_screen.h"
#include "pc/display.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

namespace host {

struct TerminalDisplayConfig {
    int fd = 1; // standard output
    // Forced by --colors; otherwise judged from TERM and COLORTERM.
    std::optional<ColourDepth> colours;
    // The terminal is drawn at most this often, with the newest frame.
    int frames_per_second = 30;
    // Half blocks, true pixels (sixel, kitty), or whichever the terminal
    // answers it has (auto).
    TerminalGraphics graphics = TerminalGraphics::Blocks;
    // Where the terminal's answers come back: its keyboard, asked only when
    // it is the same terminal as `fd`.
    int input_fd = 0;
    // How long the terminal has to answer: for the first byte and between
    // bytes, and in all.
    std::chrono::milliseconds answer_timeout{300};
    std::chrono::milliseconds answer_limit{2000};
};

// Where the bytes read from the terminal's keyboard while it was asked go,
// all of them, in order; `answers_pending` when the answers had not all come
// by the time the wait was given up, so that more of them may follow.
using KeyboardBytes = std::function<void(std::string_view bytes, bool answers_pending)>;

class TerminalDisplay final : public pc::Display {
public:
    explicit TerminalDisplay(const TerminalDisplayConfig& config);
    ~TerminalDisplay() override;
    TerminalDisplay(const TerminalDisplay&) = delete;
    TerminalDisplay& operator=(const TerminalDisplay&) = delete;

    // The keyboard that reads the same terminal: what asking it reads is
    // handed there, so that no key typed meanwhile is lost and no answer cut
    // off by the wait is taken for keys.
    void set_keyboard_bytes(KeyboardBytes keyboard) { keyboard_ = std::move(keyboard); }

    void mode_changed(const pc::ModeInfo& info) override;
    // Hands the frame to the drawing thread when a draw is due. The program
    // never waits for the terminal: frames that come while a draw is not yet
    // due are not copied at all.
    void present(const pc::PresentedFrame& frame) override;

    // Gives the terminal back now if the display has it: the drawing stops,
    // colours are reset, line wrap and the cursor come back, and the primary
    // screen returns. Safe to call more than once.
    void release();

    // The terminal's screen, which holds the text written for it while the
    // picture shows (see TerminalScreen::hold).
    TerminalScreen& screen() { return screen_; }

    ColourDepth depth() const { return depth_; }
    // How the picture is drawn: Blocks, Sixel or Kitty once the first
    // graphics mode has been set (Auto until then).
    TerminalGraphics graphics() const { return graphics_; }
    // Whether kitty images are edited in place or sent whole: chosen with
    // graphics(), from the terminal's name.
    KittyEdits kitty_edits() const { return kitty_edits_; }
    bool active() const { return active_.load(); }

    struct Statistics {
        std::uint64_t frames_drawn = 0; // updates that sent something
        std::uint64_t bytes_sent = 0;   // in those updates
        std::uint64_t largest_update = 0;
        std::uint64_t full_redraws = 0;
    };
    Statistics statistics() const;

private:
    void start();
    void choose_graphics();
    void stop_drawing();
    void draw_loop();
    // A frame as handed to the drawing thread: what the registers made of
    // it, and its pixels or a copy of video memory, whichever the encoder
    // draws from.
    struct HandedFrame {
        pc::Frame frame; // the pixels only where not from_memory
        std::unique_ptr<pc::VideoMemory> memory;
        bool from_memory = false;
    };

    void draw(const HandedFrame& frame, bool relayout);
    // Sends what draw() put in out_ and counts it.
    void finish_draw(bool full);

    int input_fd_;
    ColourDepth depth_;
    TerminalGraphics graphics_;
    std::chrono::milliseconds answer_timeout_;
    std::chrono::milliseconds answer_limit_;
    KeyboardBytes keyboard_;
    bool asked_ = false;
    TerminalAnswers answers_;
    KittyEdits kitty_edits_ = KittyEdits::None;
    std::chrono::nanoseconds period_;
    std::atomic<bool> active_{false};
    bool write_failed_ = false; // the drawing thread's, then read after it stopped
    bool cut_off_ = false;      // a write was cut off (the drawing thread's, then read after it)

    // Handed over from the program's thread to the drawing thread.
    std::mutex mutex_;
    std::condition_variable wake_;
    HandedFrame pending_;
    bool has_pending_ = false;
    bool stop_ = false;
    std::atomic<std::int64_t> next_due_ns_{0};
    std::thread drawer_;

    // The drawing thread's own.
    HandedFrame current_;
    bool has_current_ = false;
    TerminalSize size_;
    bool has_size_ = false;
    std::string out_;

    // Half blocks, sixel or kitty: made at the first graphics mode, once
    // the way to draw is chosen.
    std::unique_ptr<FrameEncoder> encoder_;

    mutable std::mutex statistics_mutex_;
    Statistics statistics_;

    // Last, so that the screen is given back before the rest goes.
    TerminalScreen screen_;
};

// The `terminal` back-end: the terminal display, with standard input (read
// by the host) as its keyboard, on real time.
class TerminalBackend final : public Backend {
public:
    explicit TerminalBackend(const TerminalDisplayConfig& config) : display_(config) {}
    DisplayKind kind() const override { return DisplayKind::Terminal; }
    pc::Display& display() override { return display_; }
    ClockKind default_clock() const override { return ClockKind::Real; }
    TerminalDisplay& terminal_display() { return display_; }

private:
    TerminalDisplay display_;
};

std::unique_ptr<TerminalBackend> make_terminal_backend(const TerminalDisplayConfig& config);

} // namespace host
