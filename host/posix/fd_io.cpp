/*
 * Both functions push a buffer out through the same loop: they step past what write took, go round
 * again after a signal, and sleep in poll while the descriptor is full. They differ in that sleep:
 * write_all waits for room however long it takes, while write_all_unless wakes at short intervals
 * and lets its caller end the wait. After a failure the bytes already written stay written, and
 * their number is not reported.
 */
#include "host/posix/fd_io.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace host {

bool write_all(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n > 0) {
            bytes += n;
            size -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            // The events poll returns are not looked at: an error or hangup shows up as the errno
            // of the next write.
            if (::poll(&p, 1, -1) < 0 && errno != EINTR) return false;
            continue;
        }
        if (n == 0) errno = EIO; // a write that makes no progress would loop for ever
        return false;
    }
    return true;
}

} // namespace host

namespace host {

bool write_all_unless(int fd, const void* data, std::size_t size, const GiveUp& give_up) {
    constexpr int POLL_MS = 20;
    const auto* bytes = static_cast<const unsigned char*>(data);
    auto last_progress = std::chrono::steady_clock::now();
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n > 0) {
            bytes += n;
            size -= static_cast<std::size_t>(n);
            // Progress of even one byte restarts the stall time, so a slow reader is not mistaken
            // for an absent one.
            last_progress = std::chrono::steady_clock::now();
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const auto stalled = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - last_progress);
            if (give_up(stalled)) {
                // Set after the call, since give_up may have changed errno itself.
                errno = EAGAIN;
                return false;
            }
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, POLL_MS) < 0 && errno != EINTR) return false;
            continue;
        }
        if (n == 0) errno = EIO;
        return false;
    }
    return true;
}

} // namespace host
