#include "host/posix/terminal_mode.h"

#include "host/posix/fd_io.h"

#include <atomic>
#include <csignal>
#include <ctime>
#include <termios.h>
#include <unistd.h>

namespace host {
namespace {

// One terminal per process; kept in plain statics so that signal handlers
// can reach them.
termios saved_settings{};
int saved_fd = -1;
volatile std::sig_atomic_t settings_saved = 0;

void (*screen_give_back)(void*) = nullptr;
void* screen_owner = nullptr;
const char* screen_bytes = nullptr;
std::atomic<std::size_t> screen_size{0}; // grows while the screen is taken
static_assert(std::atomic<std::size_t>::is_always_lock_free, "read by signal handlers");
int screen_fd = -1;
volatile std::sig_atomic_t screen_taken = 0;
// Taking the screen again after a stop, and how much of screen_bytes gives
// it back without the held text (which is for the end alone).
const char* screen_enter = nullptr;
std::size_t screen_enter_size = 0;
std::size_t screen_leave_size = 0;
std::atomic<unsigned> screen_retake_count{0};
volatile std::sig_atomic_t screen_stopped = 0;
// The settings raw mode set, for a continue after a stop.
termios raw_settings{};
// Writes to the screen under way, and whether a signal has given it back.
std::atomic<int> screen_writers{0};
std::atomic<bool> screen_given_back{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "used by signal handlers");

// Lets a write in progress on another thread end, for at most 100 ms: the
// signal may have come in the middle of a write on this very thread.
void wait_for_screen_writers() noexcept {
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    while (screen_writers.load() > 0) {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        const long long elapsed_ns =
            (now.tv_sec - start.tv_sec) * 1'000'000'000LL + (now.tv_nsec - start.tv_nsec);
        if (elapsed_ns > 100'000'000LL) return;
    }
}

} // namespace

void TerminalMode::set_screen_restore(void (*give_back)(void*), void* owner, const char* bytes,
                                      std::size_t size, int fd) noexcept {
    screen_taken = 0;
    screen_given_back.store(false);
    screen_give_back = give_back;
    screen_owner = owner;
    screen_bytes = bytes;
    screen_size = size;
    screen_fd = fd;
    screen_enter = nullptr;
    screen_leave_size = 0;
    screen_stopped = 0;
    screen_taken = 1;
}

void TerminalMode::set_screen_retake(const char* enter, std::size_t enter_size,
                                     std::size_t leave_size) noexcept {
    screen_enter = enter;
    screen_enter_size = enter_size;
    screen_leave_size = leave_size;
}

void TerminalMode::suspend_from_signal() noexcept {
    if (screen_taken != 0 && screen_stopped == 0) {
        screen_stopped = 1;
        screen_given_back.store(true);
        wait_for_screen_writers();
        const std::size_t size = screen_leave_size > 0 ? screen_leave_size : screen_size.load();
        const ssize_t written = ::write(screen_fd, screen_bytes, size);
        (void)written;
    }
    if (settings_saved != 0) ::tcsetattr(saved_fd, TCSANOW, &saved_settings);
}

void TerminalMode::resume_from_signal() noexcept {
    if (settings_saved != 0) ::tcsetattr(saved_fd, TCSANOW, &raw_settings);
    if (screen_taken != 0 && screen_stopped != 0) {
        if (screen_enter != nullptr) {
            const ssize_t written = ::write(screen_fd, screen_enter, screen_enter_size);
            (void)written;
        }
        screen_stopped = 0;
        screen_given_back.store(false);
        screen_retake_count.fetch_add(1);
    }
}

unsigned TerminalMode::screen_retakes() noexcept {
    return screen_retake_count.load();
}

bool TerminalMode::screen_suspended() noexcept {
    return screen_taken != 0 && screen_stopped != 0;
}

bool TerminalMode::write_to_screen(int fd, const void* data, std::size_t size,
                                   const GiveUp& give_up) {
    screen_writers.fetch_add(1);
    const bool written = !screen_given_back.load() &&
                         write_all_unless(fd, data, size, [&](std::chrono::milliseconds stalled) {
                             return screen_given_back.load() || give_up(stalled);
                         });
    screen_writers.fetch_sub(1);
    return written;
}

void TerminalMode::grow_screen_restore(std::size_t size) noexcept {
    screen_size.store(size);
}

bool TerminalMode::write_to_screen(int fd, const void* data, std::size_t size) {
    screen_writers.fetch_add(1);
    const bool written = !screen_given_back.load() && write_all(fd, data, size);
    screen_writers.fetch_sub(1);
    return written;
}

void TerminalMode::clear_screen_restore() noexcept {
    screen_taken = 0;
    screen_stopped = 0;
    screen_given_back.store(false);
}

bool TerminalMode::enter_raw(int fd) {
    termios settings{};
    if (::isatty(fd) == 0 || ::tcgetattr(fd, &settings) != 0) return false;
    saved_settings = settings;
    saved_fd = fd;
    settings_saved = 1;

    // A PC keyboard: every key arrives at once, unechoed, CR as CR (Enter),
    // Ctrl+S/Ctrl+Q/Ctrl+Z/Ctrl+\ as ordinary keys. ISIG stays on so that
    // Ctrl+C raises SIGINT, the host's Ctrl+Break.
    settings.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP | INPCK);
    settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    settings.c_lflag |= ISIG;
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    settings.c_cc[VQUIT] = _POSIX_VDISABLE;
    settings.c_cc[VSUSP] = _POSIX_VDISABLE;
    // TCSANOW keeps keys typed before the program started.
    if (::tcsetattr(fd, TCSANOW, &settings) != 0) {
        settings_saved = 0;
        return false;
    }
    raw_settings = settings;
    return true;
}

void TerminalMode::restore() {
    if (screen_taken != 0) {
        screen_taken = 0;
        if (screen_give_back != nullptr) screen_give_back(screen_owner);
    }
    if (settings_saved == 0) return;
    // TCSANOW, not TCSADRAIN: a terminal nobody reads would never drain, and
    // raw mode leaves output processing as it was, so nothing queued is
    // changed by the settings coming back before it is written.
    ::tcsetattr(saved_fd, TCSANOW, &saved_settings);
    settings_saved = 0;
}

void TerminalMode::restore_from_signal() noexcept {
    if (screen_taken != 0) {
        screen_taken = 0;
        screen_given_back.store(true);
        wait_for_screen_writers();
        // Best effort: a signal handler has no one to report a failure to.
        const ssize_t written = ::write(screen_fd, screen_bytes, screen_size.load());
        (void)written;
    }
    if (settings_saved == 0) return;
    ::tcsetattr(saved_fd, TCSANOW, &saved_settings);
    settings_saved = 0;
}

} // namespace host
