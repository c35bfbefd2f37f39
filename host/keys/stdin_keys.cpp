#include "host/keys/stdin_keys.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <unistd.h>

namespace host {
namespace {

// At most this much input is taken per poll, so that a large file of keys
// does not stall a frame.
constexpr std::size_t READ_CHUNK = 4096;
constexpr int CHUNKS_PER_POLL = 16;

bool readable(int fd, int timeout_ms) {
    pollfd p{fd, POLLIN, 0};
    const int n = ::poll(&p, 1, timeout_ms);
    return n > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

} // namespace

void StdinKeys::poll(std::deque<pc::Keystroke>& into) {
    for (int i = 0; i < CHUNKS_PER_POLL && !at_end_ && read_some(into); ++i) {}
    if (terminal_ && !at_end_) terminal_keys_.flush_if_paused(KeyClock::now(), into);
}

void StdinKeys::wait(int timeout_ms) {
    if (at_end_) return;
    // An unfinished escape sequence is settled once its pause has passed.
    if (const auto deadline = terminal_keys_.pause_deadline()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - KeyClock::now());
        timeout_ms =
            std::clamp(static_cast<int>(left.count()), 0, timeout_ms < 0 ? 1 << 30 : timeout_ms);
    }
    readable(fd_, timeout_ms);
}

bool StdinKeys::read_some(std::deque<pc::Keystroke>& into) {
    if (!readable(fd_, 0)) return false;
    char buffer[READ_CHUNK];
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n < 0) {
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) return false;
        read_error_ = errno; // a terminal that hung up (EIO), a closed descriptor
        end_of_input(into);
        return false;
    }
    if (n == 0) {
        end_of_input(into);
        return false;
    }
    const std::string_view bytes(buffer, static_cast<std::size_t>(n));
    if (terminal_)
        terminal_keys_.feed(bytes, KeyClock::now(), into);
    else
        stream_keys_.feed(bytes, into);
    return true;
}

void StdinKeys::end_of_input(std::deque<pc::Keystroke>& into) {
    terminal_keys_.flush(into);
    stream_keys_.flush(into);
    at_end_ = true;
}

} // namespace host
