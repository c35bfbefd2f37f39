// The host terminal as the PC keyboard: raw key input for as long as the
// program runs, and the saved settings put back on every way out.
#pragma once

#include "host/posix/fd_io.h"

#include <cstddef>

namespace host {

class TerminalMode {
public:
    TerminalMode() = default;
    ~TerminalMode() { restore(); }
    TerminalMode(const TerminalMode&) = delete;
    TerminalMode& operator=(const TerminalMode&) = delete;

    // Keys one at a time without echo or line editing; Ctrl+C still raises
    // SIGINT. Output processing is left as it was. False when `fd` is not a
    // terminal (then nothing changes).
    bool enter_raw(int fd);
    // Puts the saved settings back; does nothing when none are saved. A
    // screen taken over (below) is given back first.
    void restore();

    // The same from a signal handler: only async-signal-safe calls.
    static void restore_from_signal() noexcept;

    // A screen the program has taken over (the terminal display's alternate
    // screen), given back with the settings: restore() calls `give_back` with
    // `owner`, restore_from_signal() writes the `size` bytes at `bytes` to
    // `fd`. The bytes must stay valid until cleared.
    static void set_screen_restore(void (*give_back)(void* owner), void* owner, const char* bytes,
                                   std::size_t size, int fd) noexcept;
    // More bytes at the same address are ready (the first ones unchanged):
    // the restore writes them too, with no moment where it is unset.
    static void grow_screen_restore(std::size_t size) noexcept;
    static void clear_screen_restore() noexcept;

    // A write to the taken screen from any thread. A signal's restore waits
    // for a write in progress (a little while at most) and every write after
    // it is refused (false) until the screen is taken again or the restore
    // cleared, so nothing is drawn over the terminal given back while the
    // process is still on its way out.
    static bool write_to_screen(int fd, const void* data, std::size_t size);
    // The same on a non-blocking descriptor, giving up as `give_up` says
    // (see write_all_unless) or when a signal gives the screen back.
    static bool write_to_screen(int fd, const void* data, std::size_t size, const GiveUp& give_up);

    // Stop and continue (SIGTSTP, then fg): the handler gives the terminal
    // back as at the end (the screen's first `leave_size` bytes, the saved
    // settings), and on continue takes it again: the raw settings and the
    // `enter` bytes. The bytes must stay valid until the restore is cleared.
    static void set_screen_retake(const char* enter, std::size_t enter_size,
                                  std::size_t leave_size) noexcept;
    static void suspend_from_signal() noexcept;
    static void resume_from_signal() noexcept;
    // Counts the continues that took the screen again: whoever draws on it
    // redraws everything when this changes.
    static unsigned screen_retakes() noexcept;
    // Whether writes are refused because the process is stopping for a while
    // (not ending): a refused write then is no failure of the terminal.
    static bool screen_suspended() noexcept;
};

} // namespace host
