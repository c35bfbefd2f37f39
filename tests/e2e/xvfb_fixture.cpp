/*
 * Runs a private X server for tests and turns a window into RGB pixels. The Xvfb constructor forks
 * the server and learns its display number through a pipe; the destructor stops and reaps it.
 * DisplayFor changes DISPLAY for this whole process, whereas capture_window sets it only for the
 * xwd child, whose dump it then decodes from captured output.
 */
#include "e2e/xvfb_fixture.h"

#include "e2e/process_fixture.h"

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace e2e {

Xvfb::Xvfb() {
    int ready[2];
    if (::pipe(ready) != 0) return;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        const std::string fd = std::to_string(ready[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1200x24",
                 "-nolisten", "tcp", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(ready[1]);
    if (pid < 0) {
        ::close(ready[0]);
        return;
    }
    pid_ = pid;
    // The display number comes once the server accepts connections.
    std::string number;
    pollfd p{ready[0], POLLIN, 0};
    // If exec fails, the child's exit closes the last write end, so read returns 0 and the loop
    // ends without waiting out the timeout. This works only because the parent closed its own copy
    // first.
    while (::poll(&p, 1, 10000) > 0) {
        char c = 0;
        if (::read(ready[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    ::close(ready[0]);
    if (number.empty()) {
        stop();
        return;
    }
    name_ = ":" + number;
}

Xvfb::~Xvfb() {
    stop();
}

void Xvfb::stop() {
    // The guard matters: kill with -1 would signal every process this user may signal.
    if (pid_ > 0) {
        ::kill(pid_, SIGCONT); // a test may have stopped it
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
    name_.clear();
}

DisplayFor::DisplayFor(const std::string& name) {
    if (const char* d = std::getenv("DISPLAY")) {
        // Kept apart from the value, so a DISPLAY that was set but empty is restored as empty
        // rather than removed.
        had_ = true;
        saved_ = d;
    }
    ::setenv("DISPLAY", name.c_str(), 1);
}

DisplayFor::~DisplayFor() {
    if (had_)
        ::setenv("DISPLAY", saved_.c_str(), 1);
    else
        ::unsetenv("DISPLAY");
}

namespace {

// Needs four bytes from at onwards. The unsigned char casts stop a byte such as 0x80 from
// sign-extending over the others.
std::uint32_t big_endian(const std::string& d, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(d[at])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(d[at + 1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(d[at + 2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(d[at + 3]));
}

// Counts the zero bits below the mask: 0xff00 gives 8. A zero mask gives 0 instead of looping
// forever.
int shift_of(std::uint32_t mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1u) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

} // namespace

std::optional<WindowImage> capture_window(const std::string& display, const std::string& id) {
    const Finished xwd = run({"env", "DISPLAY=" + display, "xwd", "-silent", "-id", id}, "",
                             std::chrono::seconds(20));
    const std::string& d = xwd.out;
    if (xwd.exit_code != 0 || d.size() < 100) return std::nullopt;
    // The header: 25 big-endian words; a 32-bit ZPixmap is all that Xvfb
    // at depth 24 gives.
    const std::uint32_t header_size = big_endian(d, 0);
    const std::uint32_t format = big_endian(d, 8);
    const int width = static_cast<int>(big_endian(d, 16));
    const int height = static_cast<int>(big_endian(d, 20));
    const std::uint32_t byte_order = big_endian(d, 28);
    const std::uint32_t bits_per_pixel = big_endian(d, 44);
    const std::uint32_t bytes_per_line = big_endian(d, 48);
    const std::uint32_t masks[3] = {big_endian(d, 56), big_endian(d, 60), big_endian(d, 64)};
    const std::uint32_t colours = big_endian(d, 76);
    // Pixels follow the header and a colour table of 12 bytes per entry: a 107-byte header with
    // 256 colours puts them at 3179.
    const std::size_t pixels_at = header_size + static_cast<std::size_t>(colours) * 12;
    if (format != 2 || bits_per_pixel != 32 ||
        d.size() < pixels_at + static_cast<std::size_t>(bytes_per_line) * height)
        return std::nullopt;
    WindowImage image;
    image.width = width;
    image.height = height;
    image.rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t at = pixels_at + static_cast<std::size_t>(y) * bytes_per_line +
                                   static_cast<std::size_t>(x) * 4;
            const auto b = [&](int k) {
                return static_cast<std::uint32_t>(static_cast<unsigned char>(d[at + k]));
            };
            const std::uint32_t value = byte_order == 0
                                            ? b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24
                                            : b(3) | b(2) << 8 | b(1) << 16 | b(0) << 24;
            // Output rows are packed at width * 3, while input rows advance by bytes_per_line,
            // which may include padding.
            unsigned char* to = image.rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
            // Masks are in red, green, blue order: 0x336699 with mask 0xff00 leaves 0x6600,
            // shifted by 8 to 0x66.
            for (int c = 0; c < 3; ++c)
                to[c] = static_cast<unsigned char>((value & masks[c]) >> shift_of(masks[c]));
        }
    }
    return image;
}

} // namespace e2e
