// Writing to a file descriptor without losing track of failures.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

namespace host {

// Writes all `size` bytes to `fd`: retries after a signal and after short
// writes, waits while a non-blocking descriptor is full. False on any error
// (EPIPE, ENOSPC, EBADF, ...), with errno telling which.
bool write_all(int fd, const void* data, std::size_t size);

// The same for a non-blocking descriptor that may stop taking bytes (a
// terminal nobody reads): while it is full, `give_up` is asked every few
// milliseconds, with how long nothing has gone out, whether to stop trying.
// False when it gave up (errno EAGAIN) or on any error.
using GiveUp = std::function<bool(std::chrono::milliseconds stalled)>;
bool write_all_unless(int fd, const void* data, std::size_t size, const GiveUp& give_up);

} // namespace host
