// The host terminal as the PC keyboard: raw key input for as long as the
// program runs, and the saved settings put back on every way out.
#pragma once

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
    // Puts the saved settings back; does nothing when none are saved.
    void restore();

    // The same from a signal handler: only async-signal-safe calls.
    static void restore_from_signal() noexcept;
};

} // namespace host
