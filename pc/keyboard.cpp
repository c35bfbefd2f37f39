#include "pc/keyboard.h"

#include "pc/console.h"

#include <algorithm>

namespace pc {

namespace {

// A single source may block this long per round: short enough that a break
// requested while the program waits for a key is seen at once.
constexpr int SINGLE_SOURCE_WAIT_MS = 50;
// Several sources are waited on in turn, each briefly.
constexpr int ROUND_ROBIN_WAIT_MS = 10;

} // namespace

void Keyboard::poll_sources() {
    for (KeySource* source : sources_) {
        if (buffer_.size() >= KEY_BUFFER_KEYS) return;
        source->poll(buffer_, KEY_BUFFER_KEYS - buffer_.size());
    }
}

bool Keyboard::all_sources_ended() const {
    return std::all_of(sources_.begin(), sources_.end(),
                       [](const KeySource* source) { return source->ended(); });
}

void Keyboard::wait_for_input() {
    std::vector<KeySource*> live;
    for (KeySource* source : sources_)
        if (!source->ended()) live.push_back(source);
    const int timeout_ms = live.size() == 1 ? SINGLE_SOURCE_WAIT_MS : ROUND_ROBIN_WAIT_MS;
    for (KeySource* source : live) source->wait(timeout_ms);
}

bool Keyboard::input_failed() const {
    return std::any_of(sources_.begin(), sources_.end(),
                       [](const KeySource* source) { return source->failed(); });
}

bool Keyboard::input_ended() {
    if (any_buffered()) return false;
    // Ended is asked before the last poll: a source that ends in between has
    // handed over its final keys by then.
    const bool ended = all_sources_ended();
    poll_sources();
    return ended && !any_buffered();
}

bool Keyboard::key_waiting() {
    // A pending break must end the demo loop so that the key read acts on it.
    if (break_requested()) return true;
    for (KeySource* source : sources_) source->key_test(negative_tests_);
    poll_sources();
    if (any_buffered()) return true;
    // Nothing will ever be typed: the end of input counts as the key.
    if (input_ended()) return true;
    ++negative_tests_;
    return false;
}

std::optional<std::uint8_t> Keyboard::read_byte() {
    if (pending_scan_) {
        const std::uint8_t scan = *pending_scan_;
        pending_scan_.reset();
        return scan;
    }
    for (;;) {
        if (break_requested()) return std::nullopt;
        const bool ended = all_sources_ended();
        poll_sources();
        if (!buffer_.empty()) {
            const Keystroke key = buffer_.front();
            buffer_.pop_front();
            if (key.ascii != 0) return key.ascii;
            pending_scan_ = key.scan;
            return 0;
        }
        if (ended) return std::nullopt;
        wait_for_input();
    }
}

} // namespace pc
