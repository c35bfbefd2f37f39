// --frames=N as a key source: after N key tests that found no key, the next
// key test finds an Enter. The other sources' input is left where it is, and
// the demo is not ended early by the end of standard input: from the first
// key test until it has given its key, this source has not ended. Before
// that (the dialogue's reads) it has, so that the end of input still ends an
// answer.
#pragma once

#include "pc/keyboard.h"

#include <cstdint>

namespace host {

class FrameLimitKeys final : public pc::KeySource {
public:
    explicit FrameLimitKeys(std::uint64_t frames) : frames_(frames) {}

    void key_test(std::uint64_t keys_not_found) override;
    void poll(std::deque<pc::Keystroke>& into, std::size_t room) override;
    void wait(int) override {}
    bool ended() const override { return !counting_ || given_; }

private:
    std::uint64_t frames_;
    bool counting_ = false; // key tests have begun
    bool due_ = false;
    bool given_ = false;
};

} // namespace host
