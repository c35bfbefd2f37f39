// The host terminal's screen while the display has it: the alternate screen
// taken and given back (at the return to text mode, at the end, and on a
// signal through the restore registered with posix/), the descriptor that
// never blocks and writes to it, its size, and the text held for it while the
// picture shows.
#pragma once

#include "host/terminal/layout.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace host {

// The size `fd`'s terminal reports; COLUMNS and LINES, or 80 × 24, where it
// reports none.
TerminalSize query_terminal_size(int fd);

// The same terminal: one descriptor, or two that open the same device.
bool same_terminal(int a, int b);

class TerminalScreen {
public:
    // `give_back` is what gives the screen back when the host's terminal
    // restore comes first (the owner stops drawing, then calls leave()).
    TerminalScreen(int fd, std::function<void()> give_back);
    ~TerminalScreen();
    TerminalScreen(const TerminalScreen&) = delete;
    TerminalScreen& operator=(const TerminalScreen&) = delete;

    // The bytes that give the terminal back, for a signal handler: they also
    // cancel an escape sequence or synchronized update cut off half way.
    static const char* restore_sequence();

    int fd() const { return fd_; }
    // The same terminal, non-blocking where it could be opened so.
    int out_fd() const { return out_fd_; }
    TerminalSize size() const { return query_terminal_size(fd_); }
    bool taken() const { return taken_.load(); }

    // Takes the screen (alternate screen, cursor hidden, a clear); from then
    // on every way out gives it back, a signal's too, `cut_off_end` first
    // (what ends a command of the picture's cut off half way). False when
    // the terminal took none of it.
    bool take(std::string_view cut_off_end);
    // Clears the screen taken.
    bool clear();
    // Gives the screen back: `farewell` (what the picture leaves behind),
    // the leave sequence, then the text held meanwhile. Nothing when not
    // taken.
    void leave(std::string_view farewell);

    // Sends to the terminal, giving up when a break has come and it stalls,
    // when a signal gave the screen back, or while writes are given up.
    bool send(std::string_view bytes);
    // A write under way is given up, and so are those after it until this
    // is called with false.
    void give_up_writes(bool give_up) { giving_up_.store(give_up); }
    bool giving_up_writes() const { return giving_up_.load(); }

    // Text for the terminal on `fd` (console output, a message) while the
    // screen is taken: it would be drawn over and vanish with the alternate
    // screen, so it is held and written, in order, once the screen is given
    // back, whichever way that happens (a signal handler's restore writes
    // the first 8 KB of it too). False when the screen is not taken or `fd`
    // is another terminal: the caller writes the text itself.
    bool hold(int fd, std::string_view text);

    // A resize since the last call, or a continue after a stop that took the
    // screen again (cleared): either way the picture is laid out afresh.
    bool take_relayout();
    bool relayout_pending() const;

    // Whether writes are refused because the process is stopped, not gone.
    static bool suspended();

private:
    static constexpr std::size_t HELD_CAPACITY = 8192;
    static constexpr std::size_t PREFIX_CAPACITY = 16;
    static constexpr std::size_t SEQUENCE_CAPACITY = 32;

    int fd_;
    int out_fd_;
    std::function<void()> give_back_;
    std::atomic<bool> taken_{false};
    std::atomic<bool> giving_up_{false};
    unsigned retakes_seen_ = 0;

    // Guards the held text against the screen being given back meanwhile.
    std::mutex held_mutex_;
    std::string held_;
    // What a signal handler writes to give the terminal back: the cut-off
    // end, the leave sequence, then as much held text as fits. Registered
    // with the terminal mode while the screen is taken.
    char restore_[PREFIX_CAPACITY + SEQUENCE_CAPACITY + HELD_CAPACITY] = {};
    std::size_t restore_size_ = 0;
    std::size_t restore_leave_size_ = 0; // without the held text
};

} // namespace host
