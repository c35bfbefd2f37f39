#include "host/posix/temporary_files.h"

#include <array>
#include <atomic>
#include <climits>
#include <cstring>
#include <unistd.h>

namespace host {
namespace {

enum SlotState : int { FREE, FILLING, TRACKED };

constexpr std::size_t SLOTS = 8;
// Fixed storage: a signal handler may neither allocate nor lock.
std::array<std::array<char, PATH_MAX>, SLOTS> paths{};
std::array<std::atomic<int>, SLOTS> states{};
static_assert(std::atomic<int>::is_always_lock_free);

} // namespace

int track_temporary(const std::string& path) {
    if (path.size() >= PATH_MAX) return -1;
    for (std::size_t i = 0; i < SLOTS; ++i) {
        int expected = FREE;
        // Claimed, filled, then published: the handler reads only published slots.
        if (!states[i].compare_exchange_strong(expected, FILLING)) continue;
        std::memcpy(paths[i].data(), path.c_str(), path.size() + 1);
        states[i].store(TRACKED, std::memory_order_release);
        return static_cast<int>(i);
    }
    return -1;
}

void untrack_temporary(int slot) {
    if (slot < 0 || static_cast<std::size_t>(slot) >= SLOTS) return;
    states[static_cast<std::size_t>(slot)].store(FREE, std::memory_order_release);
}

void remove_tracked_temporaries() noexcept {
    for (std::size_t i = 0; i < SLOTS; ++i)
        if (states[i].load(std::memory_order_acquire) == TRACKED) ::unlink(paths[i].data());
}

} // namespace host
