#include "host/posix/temporary_files.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace host {
namespace {

// A slot goes FREE, FILLING, TRACKED and back to FREE. FREE must stay 0, because the
// zero-initialized `states` relies on it to start with every slot free.
enum SlotState : int { FREE, FILLING, TRACKED };

constexpr std::size_t SLOTS = 8;
// Fixed storage: a signal handler may neither allocate nor lock.
struct Slot {
    int dir_fd = -1;
    std::array<char, NAME_MAX + 1> name{};
};
std::array<Slot, SLOTS> slots{};
std::array<std::atomic<int>, SLOTS> states{};
static_assert(std::atomic<int>::is_always_lock_free);

constexpr long USUAL_NAME_MAX = 255;
// Bounds both the search for an unused random name and the search for a free number.
constexpr int MOST_TRIES = 100;

std::string errno_text(int error) {
    return std::strerror(error);
}

// The number in `name` when it is `prefix` digits `suffix`, else nothing.
std::optional<unsigned long long> number_in(std::string_view name, std::string_view prefix,
                                            std::string_view suffix) {
    // At least one character must remain between the two, which also keeps prefix and suffix from
    // overlapping in a short name.
    if (name.size() <= prefix.size() + suffix.size()) return std::nullopt;
    if (name.substr(0, prefix.size()) != prefix) return std::nullopt;
    if (name.substr(name.size() - suffix.size()) != suffix) return std::nullopt;
    const std::string_view digits =
        name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    unsigned long long value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Rejects trailing non-digits and numbers too large for the type, so such files don't take
    // part in the numbering.
    if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

// The number of a temporary ".<prefix>NNNN<suffix>.XXXXXX".
std::optional<unsigned long long>
temporary_number_in(std::string_view name, std::string_view prefix, std::string_view suffix) {
    // The last seven characters are the dot and six random ones: ".shot0012.png.aB3xYz" has 20,
    // the dot is at index 13, and the 12 from index 1 give "shot0012.png", hence 12.
    if (name.size() < 8 || name.front() != '.' || name[name.size() - 7] != '.') return std::nullopt;
    return number_in(name.substr(1, name.size() - 8), prefix, suffix);
}

// The highest number among the directory's `prefix` NNNN `suffix` files and
// their temporaries, 0 when there is none.
unsigned long long highest_number(int dir_fd, const std::string& prefix,
                                  const std::string& suffix) {
    // Opened anew rather than duplicated: a duplicate would share its read position with `dir_fd`,
    // and a second scan would start where the first ended. closedir then closes this descriptor
    // and leaves `dir_fd` open.
    const int fd = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0;
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return 0;
    }
    unsigned long long highest = 0;
    while (const dirent* entry = ::readdir(dir)) {
        auto n = number_in(entry->d_name, prefix, suffix);
        if (!n) n = temporary_number_in(entry->d_name, prefix, suffix);
        if (n && *n > highest) highest = *n;
    }
    ::closedir(dir);
    return highest;
}

// Pads to four digits without cutting longer numbers: 7 gives 0007, 12345 stays 12345.
std::string numbered_name(const std::string& prefix, unsigned long long n,
                          const std::string& suffix) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%04llu", n);
    return prefix + digits + suffix;
}

// The highest number a name can carry: one above it would wrap to 0 and
// come after nothing.
constexpr unsigned long long NO_NUMBER_ABOVE = std::numeric_limits<unsigned long long>::max();

// Gives the file `from` the name `to` unless `to` exists: atomically where
// the file system can, else by a second link and removing the first.
int rename_without_replacing(int dir_fd, const char* from, const char* to) {
    if (::renameat2(dir_fd, from, dir_fd, to, RENAME_NOREPLACE) == 0) return 0;
    // These two mean that the file system or the kernel lacks the no-replace rename; any other
    // error, EEXIST included, goes to the caller. linkat also fails with EEXIST when `to` exists,
    // so the fallback replaces nothing either.
    if (errno != EINVAL && errno != ENOSYS) return errno;
    if (::linkat(dir_fd, from, dir_fd, to, 0) != 0) return errno;
    ::unlinkat(dir_fd, from, 0);
    return 0;
}

} // namespace

// A result of -1 is no failure of the file itself: it is written as usual, only the signal handler
// doesn't know of it.
int track_temporary(int dir_fd, const std::string& name) {
    if (name.size() > NAME_MAX) return -1;
    for (std::size_t i = 0; i < SLOTS; ++i) {
        int expected = FREE;
        // Claimed, filled, then published: the handler reads only published slots.
        if (!states[i].compare_exchange_strong(expected, FILLING)) continue;
        slots[i].dir_fd = dir_fd;
        std::memcpy(slots[i].name.data(), name.c_str(), name.size() + 1);
        states[i].store(TRACKED, std::memory_order_release);
        return static_cast<int>(i);
    }
    return -1;
}

// Takes -1 as well, so discard can pass its slot without checking.
void untrack_temporary(int slot) {
    if (slot < 0 || static_cast<std::size_t>(slot) >= SLOTS) return;
    states[static_cast<std::size_t>(slot)].store(FREE, std::memory_order_release);
}

void remove_tracked_temporaries() noexcept {
    for (std::size_t i = 0; i < SLOTS; ++i)
        if (states[i].load(std::memory_order_acquire) == TRACKED)
            ::unlinkat(slots[i].dir_fd, slots[i].name.data(), 0);
}

std::string temporary_name_pattern(const std::string& final_name, long name_max) {
    static constexpr std::string_view SUFFIX = ".XXXXXX";
    // Leaves space for the leading dot and the suffix: 255 gives 247, and 1 + 247 + 7 is 255
    // again. The floor of 16 keeps the unsigned subtraction from wrapping.
    const std::size_t room = static_cast<std::size_t>(std::max(name_max, 16L)) - 1 - SUFFIX.size();
    return "." + final_name.substr(0, room) + std::string(SUFFIX);
}

long longest_name(int dir_fd) {
    const long n = ::fpathconf(dir_fd, _PC_NAME_MAX);
    return n > 0 ? n : USUAL_NAME_MAX;
}

mode_t new_file_mode() {
    // umask tells the old mask only by setting a new one, so it is put back at once. A mask of 022
    // gives 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept {
    *this = std::move(other);
}

TemporaryFile& TemporaryFile::operator=(TemporaryFile&& other) noexcept {
    if (this == &other) return *this;
    // Empties this object first, so the swaps leave `other` with nothing to remove. The slot stays
    // valid, since the directory descriptor and name it holds don't change.
    discard();
    std::swap(dir_fd_, other.dir_fd_);
    std::swap(fd_, other.fd_);
    std::swap(name_, other.name_);
    std::swap(slot_, other.slot_);
    std::swap(number_, other.number_);
    return *this;
}

bool TemporaryFile::no_number_above(const std::string& prefix, const std::string& suffix,
                                    std::string& error) {
    const std::string highest = numbered_name(prefix, NO_NUMBER_ABOVE, suffix);
    discard();
    error = "'" + highest + "' is there and no number is above it; remove or rename it";
    return false;
}

// `code` is errno taken by value before discard, whose own calls may overwrite it.
bool TemporaryFile::fail(std::string& error, int code) {
    error = errno_text(code);
    discard();
    return false;
}

bool TemporaryFile::create(const std::string& dir, const std::string& final_name,
                           std::string& error) {
    discard();
    dir_fd_ = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd_ < 0) return fail(error, errno);
    return make(temporary_name_pattern(final_name, longest_name(dir_fd_)), error);
}

bool TemporaryFile::create_numbered(const std::string& dir, const std::string& prefix,
                                    const std::string& suffix, std::string& error) {
    discard();
    dir_fd_ = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd_ < 0) return fail(error, errno);
    const unsigned long long highest = highest_number(dir_fd_, prefix, suffix);
    if (highest == NO_NUMBER_ABOVE) return no_number_above(prefix, suffix, error);
    const unsigned long long n = highest + 1;
    if (!make("." + numbered_name(prefix, n, suffix) + ".XXXXXX", error)) return false;
    number_ = n;
    return true;
}

std::string TemporaryFile::intended_name(const std::string& prefix,
                                         const std::string& suffix) const {
    return numbered_name(prefix, number_, suffix);
}

// `pattern` must end in six characters to be overwritten, and dir_fd_ must be open.
bool TemporaryFile::make(const std::string& pattern, std::string& error) {
    static constexpr char LETTERS[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    // The upper bound is inclusive, and sizeof counts the terminating null: 63 - 2 is 61, the last
    // digit.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof LETTERS - 2);
    for (int attempt = 0; attempt < MOST_TRIES; ++attempt) {
        std::string name = pattern;
        for (std::size_t i = name.size() - 6; i < name.size(); ++i) name[i] = LETTERS[pick(random)];
        // O_EXCL makes an existing name fail with EEXIST, which leads to another try. The file is
        // private to its owner until finish_data sets the real mode.
        fd_ = ::openat(dir_fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd_ >= 0) {
            name_ = std::move(name);
            slot_ = track_temporary(dir_fd_, name_);
            return true;
        }
        if (errno != EEXIST) return fail(error, errno);
    }
    return fail(error, EEXIST);
}

bool TemporaryFile::finish_data(mode_t mode, std::string& error) {
    if (fd_ < 0) {
        error = "the file is not open";
        return false;
    }
    // On the disk before it takes the name: a crash just after leaves the
    // old file or the new one, never an empty one.
    if (::fsync(fd_) != 0 || ::fchmod(fd_, mode) != 0) return fail(error, errno);
    // Forgotten before closing, so that discard doesn't close the same number again if close
    // reports an error.
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return fail(error, errno);
    return true;
}

bool TemporaryFile::replace(const std::string& final_name, mode_t mode, std::string& error) {
    if (!finish_data(mode, error)) return false;
    if (::renameat(dir_fd_, name_.c_str(), dir_fd_, final_name.c_str()) != 0)
        return fail(error, errno);
    // The temporary name no longer exists; clearing it keeps discard from trying to unlink it.
    name_.clear();
    discard();
    return true;
}

std::optional<std::string> TemporaryFile::take_numbered_name(const std::string& prefix,
                                                             const std::string& suffix, mode_t mode,
                                                             std::string& error) {
    if (!finish_data(mode, error)) return std::nullopt;
    unsigned long long n = number_;
    for (int attempt = 0; attempt < MOST_TRIES; ++attempt) {
        if (attempt > 0 || n == 0) {
            // Another process took the number (or none was chosen): the one
            // above the highest now, if there is one.
            const unsigned long long highest = std::max(n, highest_number(dir_fd_, prefix, suffix));
            if (highest == NO_NUMBER_ABOVE) {
                no_number_above(prefix, suffix, error);
                return std::nullopt;
            }
            n = highest + 1;
        }
        const std::string name = numbered_name(prefix, n, suffix);
        const int code = rename_without_replacing(dir_fd_, name_.c_str(), name.c_str());
        if (code == 0) {
            name_.clear();
            discard();
            return name;
        }
        if (code != EEXIST) {
            fail(error, code);
            return std::nullopt;
        }
    }
    fail(error, EEXIST);
    return std::nullopt;
}

// Can be called in any state, repeatedly too. The slot is freed before the directory is closed, or
// the signal handler could unlink through a descriptor that is closed or already reused.
void TemporaryFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!name_.empty()) ::unlinkat(dir_fd_, name_.c_str(), 0);
    name_.clear();
    untrack_temporary(slot_);
    slot_ = -1;
    if (dir_fd_ >= 0) ::close(dir_fd_);
    dir_fd_ = -1;
    number_ = 0;
}

} // namespace host
