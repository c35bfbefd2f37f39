#include "host/keys/frame_limit.h"

namespace host {

namespace {
constexpr pc::Keystroke ENTER{13, 0x1C};
} // namespace

void FrameLimitKeys::key_test(std::uint64_t keys_not_found) {
    counting_ = true;
    if (keys_not_found >= frames_) due_ = true;
}

void FrameLimitKeys::poll(std::deque<pc::Keystroke>& into, std::size_t room) {
    // Only a key test makes the key due: a read before one never sees it.
    if (!due_ || given_ || room == 0) return;
    into.push_back(ENTER);
    given_ = true;
}

} // namespace host
