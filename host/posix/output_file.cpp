#include "host/posix/output_file.h"

#include "host/posix/fd_io.h"
#include "host/posix/temporary_files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace host {
namespace fs = std::filesystem;
namespace {

std::string errno_text(int error) {
    return std::strerror(error);
}

// The file a path leads to, symbolic links resolved, as far as it exists.
std::optional<fs::path> resolve(const std::string& path, std::string& error) {
    if (path.empty()) {
        error = "no file name given";
        return std::nullopt;
    }
    // A device or pipe is used as named: resolving /dev/stdout on a pipe
    // leads to a name like "pipe:[1234]" that exists nowhere.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        return fs::path(path);
    std::error_code ec;
    fs::path target = fs::absolute(path, ec);
    if (!ec) target = fs::weakly_canonical(target, ec);
    if (ec) {
        error = ec.message();
        return std::nullopt;
    }
    return target;
}

// The error of making a file in `dir`, or 0. Permission bits do not bind the
// superuser, and some file systems (/proc, a network export that maps root
// to nobody) refuse what access() allows, so a file is made and dropped: a
// nameless one where the file system can, else a named one removed at once.
int file_creation_error(const fs::path& dir) {
#if defined(O_TMPFILE)
    const int nameless = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (nameless >= 0) {
        ::close(nameless);
        return 0;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
#endif
    const std::string pattern = (dir / ".vgapan-probe.XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return errno;
    ::unlink(name.data());
    ::close(fd);
    return 0;
}

std::optional<std::string> directory_problem(const fs::path& dir) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) return "directory '" + dir.string() + "' does not exist";
    if (!S_ISDIR(st.st_mode)) return "'" + dir.string() + "' is not a directory";
    if (::access(dir.c_str(), W_OK | X_OK) != 0)
        return "directory '" + dir.string() + "' is not writable (" + errno_text(errno) + ")";
    if (const int error = file_creation_error(dir); error != 0)
        return "directory '" + dir.string() +
               "' is not writable (making a file there: " + errno_text(error) + ")";
    return std::nullopt;
}

mode_t new_file_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool write_directly(const fs::path& target, std::span<const unsigned char> data,
                    std::string& error) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        error = errno_text(errno);
        return false;
    }
    bool ok = write_all(fd, data.data(), data.size());
    if (!ok) error = errno_text(errno);
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno_text(errno);
    }
    return ok;
}

} // namespace

std::optional<std::string> output_path_problem(const std::string& path) {
    std::string error;
    const auto target = resolve(path, error);
    if (!target) return error;
    struct stat st {};
    if (::stat(target->c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return std::string("it is a directory");
        if (!S_ISREG(st.st_mode)) { // a device or pipe: written in place
            if (::access(target->c_str(), W_OK) != 0) return errno_text(errno);
            return std::nullopt;
        }
    }
    return directory_problem(target->parent_path());
}

bool same_output_file(const std::string& a, const std::string& b) {
    std::string error;
    const auto ta = resolve(a, error);
    const auto tb = resolve(b, error);
    return ta && tb && *ta == *tb;
}

bool write_file_atomically(const std::string& path, std::span<const unsigned char> data,
                           std::string& error) {
    const auto target = resolve(path, error);
    if (!target) return false;

    mode_t mode = new_file_mode();
    struct stat st {};
    if (::stat(target->c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            error = "it is a directory";
            return false;
        }
        if (!S_ISREG(st.st_mode)) return write_directly(*target, data, error);
        mode = st.st_mode & 07777; // a replaced file keeps its permissions
    }

    const std::string pattern =
        (target->parent_path() / ("." + target->filename().string() + ".XXXXXX")).string();
    std::vector<char> temp(pattern.begin(), pattern.end());
    temp.push_back('\0');
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        error = errno_text(errno);
        return false;
    }
    const int tracked = track_temporary(temp.data());
    bool ok = write_all(fd, data.data(), data.size());
    if (!ok) error = errno_text(errno);
    // On the disk before it takes the name: a crash just after the rename
    // leaves the old file or the new one, never an empty one.
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        error = errno_text(errno);
    }
    if (ok && ::fchmod(fd, mode) != 0) {
        ok = false;
        error = errno_text(errno);
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno_text(errno);
    }
    if (ok && ::rename(temp.data(), target->c_str()) != 0) {
        ok = false;
        error = errno_text(errno);
    }
    if (!ok) ::unlink(temp.data());
    untrack_temporary(tracked);
    return ok;
}

} // namespace host
