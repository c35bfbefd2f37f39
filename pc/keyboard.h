// The PC keyboard as the program sees it: a buffer of keystrokes filled from
// the host's key sources, read a byte at a time as a DOS key read gives it.
#pragma once

#include <cstddef>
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

// The BIOS keyboard buffer's 32 bytes hold 15 keystrokes (one slot stays
// free to tell full from empty). Input beyond that waits where it came from.
inline constexpr std::size_t KEY_BUFFER_KEYS = 15;

// Moves up to `room` keys from the front of `from` to the back of `into`: the
// usual body of a source's poll.
inline void hand_over(std::deque<Keystroke>& from, std::deque<Keystroke>& into, std::size_t room) {
    for (; room > 0 && !from.empty(); --room) {
        into.push_back(from.front());
        from.pop_front();
    }
}

class KeySource {
public:
    virtual ~KeySource() = default;
    // Appends at most `room` of the keys available now, without blocking.
    // Keys that do not fit stay with the source for a later poll.
    virtual void poll(std::deque<Keystroke>& into, std::size_t room) = 0;
    // Blocks until input may be there, or at most `timeout_ms`.
    virtual void wait(int timeout_ms) = 0;
    // True once no key will ever come from this source again.
    virtual bool ended() const = 0;
    // True when input ended because reading it failed (not at its normal end).
    virtual bool failed() const { return false; }
    // Told at every key test, before the sources are polled, how many key
    // tests so far found no key.
    virtual void key_test(std::uint64_t keys_not_found) { (void)keys_not_found; }
};

class Keyboard {
public:
    // Sources are polled in the order they were added.
    void add_source(KeySource& source) { sources_.push_back(&source); }

    // The key test; every "no key" it answers is counted.
    bool key_waiting();
    // One byte of the next keystroke, blocking. At the end of all input, or
    // when a break is requested while it waits, it returns nothing.
    std::optional<std::uint8_t> read_byte();
    // True when the next byte is the scan code of a key without a character
    // code (the previous byte was its 0).
    bool scan_pending() const { return pending_scan_.has_value(); }
    // Keys pushed by the machine itself (tests, fuzzers), past the buffer's
    // bound: no host input comes this way.
    void push(Keystroke k) { buffer_.push_back(k); }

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
    std::uint64_t negative_tests_ = 0;
};

} // namespace pc
