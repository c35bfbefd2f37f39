// The PC keyboard as the program sees it: a buffer of keystrokes filled from
// the host's key sources, read a byte at a time as a DOS key read gives it.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace pc {

// One key as the BIOS keyboard buffer holds it. `ascii` 0 marks a key without
// a character code (arrows, function keys); `scan` is then its scan code.
struct Keystroke {
    std::uint8_t ascii = 0;
    std::uint8_t scan = 0;
};

class KeySource {
public:
    virtual ~KeySource() = default;
    // Appends the keys available now, without blocking.
    virtual void poll(std::deque<Keystroke>& into) = 0;
    // Blocks until input may be there, or at most `timeout_ms`.
    virtual void wait(int timeout_ms) = 0;
    // True once no key will ever come from this source again.
    virtual bool ended() const = 0;
    // True when input ended because reading it failed (not at its normal end).
    virtual bool failed() const { return false; }
};

class Keyboard {
public:
    void add_source(KeySource& source) { sources_.push_back(&source); }

    // The key test. Also the demo's frame counter: with a frame limit it
    // answers "no key" that many times, then "a key".
    bool key_waiting();
    // One byte of the next keystroke, blocking. At the end of all input, or
    // when a break is requested while it waits, it returns nothing.
    std::optional<std::uint8_t> read_byte();
    // True when the next byte is the scan code of a key without a character
    // code (the previous byte was its 0).
    bool scan_pending() const { return pending_scan_.has_value(); }
    // Keys pushed by the machine itself (tests, fuzzers).
    void push(Keystroke k) { buffer_.push_back(k); }

    // --frames: after `limit` negative key tests the test says yes and the
    // following key read takes a synthetic key without consuming input.
    void set_frame_limit(std::uint64_t limit) { frame_limit_ = limit; }
    bool has_frame_limit() const { return frame_limit_.has_value(); }
    // Key tests that found no key: the demo's frames.
    std::uint64_t negative_key_tests() const { return negative_tests_; }
    bool input_ended();
    // True when a source's input ended in a read error.
    bool input_failed() const;

private:
    void poll_sources();
    bool all_sources_ended() const;
    void wait_for_input();
    bool any_buffered() const { return pending_scan_.has_value() || !buffer_.empty(); }

    std::vector<KeySource*> sources_;
    std::deque<Keystroke> buffer_;
    std::optional<std::uint8_t> pending_scan_;
    std::optional<std::uint64_t> frame_limit_;
    std::uint64_t negative_tests_ = 0;
    bool synthetic_key_ = false;
};

} // namespace pc
