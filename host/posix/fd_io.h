// Writing to a file descriptor without losing track of failures.
#pragma once

#include <cstddef>

namespace host {

// Writes all `size` bytes to `fd`: retries after a signal and after short
// writes, waits while a non-blocking descriptor is full. False on any error
// (EPIPE, ENOSPC, EBADF, ...), with errno telling which.
bool write_all(int fd, const void* data, std::size_t size);

} // namespace host
