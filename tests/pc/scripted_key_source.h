// A key source for tests: keys given in advance, handed over at a poll once
// the source has been waited on often enough, and an end of input once drained.
#pragma once

#include "pc/keyboard.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string_view>
#include <vector>

namespace test {

class ScriptedKeySource final : public pc::KeySource {
public:
    std::deque<pc::Keystroke> keys;
    bool closes = true;        // the input ends once `keys` is drained
    int waits_before_keys = 0; // polls find nothing until this many waits
    std::vector<int> wait_timeouts_ms;
    int polls = 0;
    std::vector<std::size_t> rooms;                // the room given at each poll
    std::vector<std::uint64_t> key_tests_reported; // what each key test said
    static constexpr std::size_t MAX_WAITS = 1000;

    ScriptedKeySource& type(std::string_view text) {
        for (const char c : text) keys.push_back({static_cast<std::uint8_t>(c), 0});
        return *this;
    }
    ScriptedKeySource& extended(std::uint8_t scan) {
        keys.push_back({0, scan});
        return *this;
    }

    void poll(std::deque<pc::Keystroke>& into, std::size_t room) override {
        ++polls;
        rooms.push_back(room);
        if (static_cast<int>(wait_timeouts_ms.size()) < waits_before_keys) return;
        pc::hand_over(keys, into, room);
    }
    void key_test(std::uint64_t keys_not_found) override {
        key_tests_reported.push_back(keys_not_found);
    }
    void wait(int timeout_ms) override {
        wait_timeouts_ms.push_back(timeout_ms);
        // A read that would block for ever fails the test instead of hanging it.
        if (!closes && wait_timeouts_ms.size() > MAX_WAITS) {
            ADD_FAILURE() << "still waiting for a key after " << MAX_WAITS << " waits";
            closes = true;
        }
    }
    bool ended() const override { return closes && keys.empty(); }
    bool failed() const override { return fails && ended(); }
    bool fails = false; // the input ends in a read error rather than at its end
};

} // namespace test
