/*
 * Turns a path into either a device to write to or a directory and a final name, and writes whole
 * files there. The path checks and write_file_atomically both go through output_target, so they
 * agree on where a path leads. A regular file is written as a temporary and takes its name once
 * its data is complete; a device or pipe is written directly. A pipe opened by output_path_problem
 * stays open in a map shared under held_mutex until open_output_device takes it out.
 */
#include "host/posix/output_file.h"

#include "host/posix/fd_io.h"
#include "host/posix/temporary_files.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace host {
namespace fs = std::filesystem;
namespace {

// A chain of links longer than this is taken for a loop, as the kernel does.
constexpr int MOST_LINKS = 40;

std::string errno_text(int error) {
    return std::strerror(error);
}

// Whatever is not a file, directory or link counts, so pipes and sockets do as well as terminals.
bool is_device(const struct stat& st) {
    return !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode);
}

// Pipes opened by the start-up check, kept for the write.
std::mutex held_mutex;
// Callers hold held_mutex. The key is the path as spelled, so two names of one pipe have separate
// entries.
std::map<std::string, int>& held_devices() {
    static std::map<std::string, int> held;
    return held;
}

// Opened without waiting: a pipe with no reader gives ENXIO instead of a
// wait for ever. Writes then block as usual.
int open_without_waiting(const std::string& device) {
    const int fd = ::open(device.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    // If the flags cannot be read or changed the descriptor stays non-blocking, which write_all
    // copes with by waiting in poll.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

std::string device_error_text(int error) {
    if (error == ENXIO) return "no process is reading it";
    return errno_text(error);
}

std::optional<std::string> device_problem(const std::string& device) {
    struct stat st {};
    if (::stat(device.c_str(), &st) != 0) return errno_text(errno);
    // Other devices are only asked for permission here and are opened at the write.
    if (!S_ISFIFO(st.st_mode)) {
        if (::access(device.c_str(), W_OK) != 0) return errno_text(errno);
        return std::nullopt;
    }
    // Held from the lookup to the insertion: two checks of one pipe at once would otherwise both
    // open it, and one descriptor would be lost.
    const std::lock_guard lock(held_mutex);
    if (held_devices().count(device) != 0) return std::nullopt;
    const int fd = open_without_waiting(device);
    if (fd < 0) return device_error_text(errno);
    held_devices()[device] = fd;
    return std::nullopt;
}

bool write_directly(const std::string& device, std::span<const unsigned char> data,
                    std::string& error) {
    const int fd = open_output_device(device, error);
    if (fd < 0) return false;
    bool ok = write_all(fd, data.data(), data.size());
    if (!ok) error = errno_text(errno);
    // A failed close can be the first sign that data was lost, but it does not replace the message
    // of an earlier failed write.
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno_text(errno);
    }
    return ok;
}

bool write_through(TemporaryFile& temp, std::span<const unsigned char> data, std::string& error) {
    if (write_all(temp.fd(), data.data(), data.size())) return true;
    // The text is taken before discard, whose own system calls could change errno.
    error = errno_text(errno);
    temp.discard();
    return false;
}

} // namespace

// Follows links at the end of the path by hand, because the file they lead to need not exist yet.
// With /tmp/out linking to ../data/a.bin, the first round finds the link and makes p
// /tmp/../data/a.bin; the second resolves the parent and returns directory /data, name a.bin.
std::optional<OutputTarget> output_target(const std::string& path, std::string& error) {
    if (path.empty()) {
        error = "no file name given";
        return std::nullopt;
    }
    // A device or pipe is used as named: resolving /dev/stdout on a pipe
    // leads to a name like "pipe:[1234]" that exists nowhere.
    struct stat st {};
    // stat follows links, so a link to a device is caught here too. Its failure is no error: a new
    // file does not exist yet.
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            error = "it is a directory";
            return std::nullopt;
        }
        if (is_device(st)) return OutputTarget{path, {}, {}};
    }
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    std::string via; // what the links led to, for the message
    for (int links = 0; !ec; ++links) {
        const fs::path dir = fs::canonical(p.parent_path(), ec);
        if (ec) {
            const std::string why =
                ec == std::errc::no_such_file_or_directory
                    ? "directory '" + p.parent_path().string() + "' does not exist"
                    : "'" + p.parent_path().string() + "': " + ec.message();
            error = via.empty() ? why : "it leads to '" + via + "': " + why;
            return std::nullopt;
        }
        const std::string name = p.filename().string();
        p = dir / name;
        struct stat link {};
        // A name that lstat cannot find ends the walk just as a plain file does.
        if (::lstat(p.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
            return OutputTarget{{}, dir.string(), name};
        // Tested with a link in hand, so 40 links are followed and the 41st is refused.
        if (links == MOST_LINKS) {
            error = errno_text(ELOOP);
            return std::nullopt;
        }
        const fs::path next = fs::read_symlink(p, ec);
        // A relative link counts from the directory that holds it, not from the working directory.
        // If reading it failed, ec ends the loop.
        p = next.is_absolute() ? next : dir / next;
        via = p.string();
    }
    error = ec.message();
    return std::nullopt;
}

std::optional<std::string> output_directory_problem(const std::string& dir) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) return "directory '" + dir + "' does not exist";
    if (!S_ISDIR(st.st_mode)) return "'" + dir + "' is not a directory";
    // Permission bits do not bind the superuser, and some file systems
    // (/proc, a network export that maps root to nobody) refuse what
    // access() allows, so a file is made and dropped.
    TemporaryFile probe;
    std::string error;
    if (!probe.create(dir, "vgapan-probe", error))
        return "directory '" + dir + "' is not writable (making a file there: " + error + ")";
    return std::nullopt;
}

std::optional<std::string> output_path_problem(const std::string& path) {
    std::string error;
    const auto target = output_target(path, error);
    if (!target) return error;
    if (!target->device.empty()) return device_problem(target->device);
    struct stat st {};
    // A parent that is a file gets this far, since canonical asks only that it exist:
    // "notes.txt/out" is refused here.
    if (::stat(target->dir.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
        return "'" + target->dir + "' is not a directory";
    if (::access(target->dir.c_str(), W_OK | X_OK) != 0)
        return "directory '" + target->dir + "' is not writable (" + errno_text(errno) + ")";
    // A directory may be writable yet not readable; then it cannot be opened and the length check
    // is skipped rather than the path refused.
    const int dir_fd = ::open(target->dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd >= 0) {
        const long longest = longest_name(dir_fd);
        ::close(dir_fd);
        if (static_cast<long>(target->name.size()) > longest)
            return errno_text(ENAMETOOLONG) + " (at most " + std::to_string(longest) +
                   " bytes in '" + target->dir + "')";
    }
    // The temporary the writer will make, named as it will be.
    TemporaryFile probe;
    if (!probe.create(target->dir, target->name, error))
        return "directory '" + target->dir + "' is not writable (making a file there: " + error +
               ")";
    return std::nullopt;
}

// Compares where the paths lead, so "a.bin", "./a.bin" and a link to either are the same. A path
// that cannot be resolved equals nothing, not even itself.
bool same_output_file(const std::string& a, const std::string& b) {
    std::string error;
    const auto ta = output_target(a, error);
    const auto tb = output_target(b, error);
    return ta && tb && *ta == *tb;
}

// The caller owns the descriptor and closes it. Taking a held pipe removes its entry, so a second
// call for the same pipe opens it afresh and can fail if its reader has gone.
int open_output_device(const std::string& device, std::string& error) {
    {
        const std::lock_guard lock(held_mutex);
        auto& held = held_devices();
        if (const auto it = held.find(device); it != held.end()) {
            const int fd = it->second;
            held.erase(it);
            return fd;
        }
    }
    const int fd = open_without_waiting(device);
    if (fd < 0) error = device_error_text(errno);
    return fd;
}

bool write_file_atomically(const std::string& path, std::span<const unsigned char> data,
                           std::string& error) {
    // With links already resolved, the file at the end of the chain is replaced and the link to it
    // stays.
    const auto target = output_target(path, error);
    if (!target) return false;
    if (!target->device.empty()) return write_directly(target->device, data, error);

    mode_t mode = new_file_mode();
    struct stat st {};
    const std::string final_path = (fs::path(target->dir) / target->name).string();
    // The mask drops the file type and keeps the permission bits: 0100640 becomes 0640.
    if (::stat(final_path.c_str(), &st) == 0)
        mode = st.st_mode & 07777; // a replaced file keeps its permissions
    TemporaryFile temp;
    // Each step runs only if the one before succeeded, so an existing file is untouched until the
    // new data is fully written.
    return temp.create(target->dir, target->name, error) && write_through(temp, data, error) &&
           temp.replace(target->name, mode, error);
}

std::optional<std::string> write_numbered_file(const std::string& dir, const std::string& prefix,
                                               const std::string& suffix,
                                               std::span<const unsigned char> data,
                                               std::string& error) {
    TemporaryFile temp;
    if (!temp.create_numbered(dir, prefix, suffix, error) || !write_through(temp, data, error))
        return std::nullopt;
    // The number is settled only after the data is written, so a failed write takes no numbered
    // name.
    const auto name = temp.take_numbered_name(prefix, suffix, new_file_mode(), error);
    if (!name) return std::nullopt;
    return path_in(dir, *name);
}

// The working directory is left out, giving "a.gif" rather than "./a.gif"; "shots" gives
// "shots/a.gif".
std::string path_in(const std::string& dir, const std::string& name) {
    if (dir.empty() || dir == ".") return name;
    return (fs::path(dir) / name).string();
}

} // namespace host
