#include "host/posix/standard_descriptors.h"

#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>

namespace host {

void hold_closed_standard_descriptors() {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) != -1) continue;
        const int access = fd == STDIN_FILENO ? O_WRONLY : O_RDONLY;
        // The lowest free number is this one: the smaller ones are open by now.
        const int held = ::open("/dev/null", access | O_CLOEXEC);
        if (held >= 0 && held != fd) {
            ::dup3(held, fd, O_CLOEXEC);
            ::close(held);
        }
    }
}

} // namespace host
