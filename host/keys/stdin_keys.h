// Standard input as the PC keyboard: a terminal's keys (escape sequences
// decoded), or the bytes of a pipe or file.
#pragma once

#include "host/keys/key_decoder.h"
#include "pc/keyboard.h"

#include <chrono>
#include <string_view>
#include <utility>

namespace host {

class StdinKeys final : public pc::KeySource {
public:
    // `terminal`: decode as a terminal's keys; otherwise as a byte stream.
    StdinKeys(int fd, bool terminal) : fd_(fd), terminal_(terminal) {}

    // The host's keys typed in the terminal go to `handler` (called from the
    // thread that polls) instead of the PC; without one they are dropped.
    void set_host_key_handler(HostKeyHandler handler) {
        terminal_keys_.set_host_key_handler(std::move(handler));
    }

    // Bytes of this terminal that were read elsewhere (by the display asking
    // the terminal what it can show), in the order they came: decoded after
    // what was read before. With `answers_pending` the rest of the answers
    // may still come, for ANSWER_WAIT: the decoder waits longer for an
    // answer's next byte meanwhile.
    void take_terminal_bytes(std::string_view bytes, bool answers_pending);
    static constexpr std::chrono::seconds ANSWER_WAIT{5};

    void poll(std::deque<pc::Keystroke>& into, std::size_t room) override;
    void wait(int timeout_ms) override;
    bool ended() const override { return at_end_ && decoded_.empty(); }

    // The errno of a failed read that ended input, 0 if input ended normally.
    int read_error() const { return read_error_; }
    bool failed() const override { return read_error_ != 0; }

private:
    // Reads one chunk if one is there, without blocking, and decodes it.
    void read_some();
    void end_of_input();

    int fd_;
    bool terminal_;
    TerminalKeyDecoder terminal_keys_;
    StreamKeyDecoder stream_keys_;
    // Keys read and decoded that the keyboard had no room for yet.
    std::deque<pc::Keystroke> decoded_;
    bool at_end_ = false;
    int read_error_ = 0;
};

} // namespace host
