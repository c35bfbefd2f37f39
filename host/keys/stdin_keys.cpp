#include "host/keys/stdin_keys.h"

#include "pc/console.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <unistd.h>

namespace host {
namespace {

// Input is read in chunks of this size, and only once the keys of the last
// chunk have all gone to the keyboard: what is held stays this small however
// much input waits, and nothing is read that would have to be thrown away.
constexpr std::size_t READ_CHUNK = 4096;

bool readable(int fd, int timeout_ms) {
    pollfd p{fd, POLLIN, 0};
    const int n = ::poll(&p, 1, timeout_ms);
    return n > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

} // namespace

void StdinKeys::take_terminal_bytes(std::string_view bytes, bool answers_pending) {
    if (!terminal_ || at_end_) return;
    const auto now = KeyClock::now();
    if (answers_pending) terminal_keys_.expect_answers(now + ANSWER_WAIT);
    if (!bytes.empty()) terminal_keys_.feed(bytes, now, decoded_);
}

void StdinKeys::poll(std::deque<pc::Keystroke>& into, std::size_t room) {
    if (decoded_.empty() && !at_end_) {
        read_some();
        // A sequence cut short is settled once its pause is over; its keys
        // come after those already decoded.
        if (terminal_ && !at_end_) terminal_keys_.flush_if_paused(KeyClock::now(), decoded_);
    }
    pc::hand_over(decoded_, into, room);
}

void StdinKeys::wait(int timeout_ms) {
    if (at_end_ || !decoded_.empty()) return;
    // An unfinished escape sequence is settled once its pause has passed.
    if (const auto deadline = terminal_keys_.pause_deadline()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - KeyClock::now());
        timeout_ms =
            std::clamp(static_cast<int>(left.count()), 0, timeout_ms < 0 ? 1 << 30 : timeout_ms);
    }
    readable(fd_, timeout_ms);
}

void StdinKeys::read_some() {
    if (!readable(fd_, 0)) return;
    char buffer[READ_CHUNK];
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    // A terminal in raw mode reads 0 bytes, or fails with EIO, only once it
    // has gone: a hangup, which ends the program as SIGHUP does, whichever of
    // the two the program sees first. Nothing is left to read or to write to.
    if (terminal_ && (n == 0 || (n < 0 && errno == EIO))) {
        pc::request_break();
        end_of_input();
        return;
    }
    if (n < 0) {
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) return;
        read_error_ = errno; // a closed descriptor, a directory
        end_of_input();
        return;
    }
    if (n == 0) {
        end_of_input();
        return;
    }
    const std::string_view bytes(buffer, static_cast<std::size_t>(n));
    if (terminal_)
        terminal_keys_.feed(bytes, KeyClock::now(), decoded_);
    else
        stream_keys_.feed(bytes, decoded_);
}

void StdinKeys::end_of_input() {
    terminal_keys_.flush(decoded_);
    stream_keys_.flush(decoded_);
    at_end_ = true;
}

} // namespace host
