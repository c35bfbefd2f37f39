// Temporary files being written, each to take its final name once complete.
// A forced exit from a signal handler removes them, so that no half-written
// file is left behind.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

namespace host {

// A slot to pass to untrack_temporary, or -1 when the table is full. The
// file is `name` in the directory open as `dir_fd`, so that it is found
// even when the directory has been moved meanwhile.
int track_temporary(int dir_fd, const std::string& name);
void untrack_temporary(int slot);
// Async-signal-safe: unlinks every tracked file.
void remove_tracked_temporaries() noexcept;

// The name of a temporary for `final_name`: ".NAME.XXXXXX", NAME cut short
// where the whole would not fit in `name_max` bytes.
std::string temporary_name_pattern(const std::string& final_name, long name_max);

// The longest file name the directory `dir_fd` takes (255 where it does not say).
long longest_name(int dir_fd);

// A new file in a directory, written through fd() and then given its final
// name: replacing a file, or taking the next free numbered name. Whatever
// fails, or when it is dropped unnamed, nothing is left behind.
class TemporaryFile {
public:
    TemporaryFile() = default;
    ~TemporaryFile() { discard(); }
    TemporaryFile(TemporaryFile&& other) noexcept;
    TemporaryFile& operator=(TemporaryFile&& other) noexcept;

    // Makes the temporary in `dir`, named after `final_name`.
    bool create(const std::string& dir, const std::string& final_name, std::string& error);
    // Makes the temporary for the next free `prefix` NNNN `suffix` in `dir`:
    // the number after the highest one there, files and temporaries of other
    // captures both counted, so that names follow the order captures start in.
    // Where the highest is the largest number there is, nothing is made and
    // `error` says so: the numbers never wrap round to come first.
    bool create_numbered(const std::string& dir, const std::string& prefix,
                         const std::string& suffix, std::string& error);
    // The name create_numbered aimed at; take_numbered_name gives it unless
    // another process took it meanwhile.
    std::string intended_name(const std::string& prefix, const std::string& suffix) const;
    int fd() const { return fd_; }
    bool is_open() const { return fd_ >= 0; }

    // Flushes the data to the disk, sets `mode` and renames the temporary
    // to `final_name` in its directory, replacing what is there.
    bool replace(const std::string& final_name, mode_t mode, std::string& error);
    // The same, but under the name `prefix` NNNN `suffix` (four digits or
    // more) create_numbered chose, or the first free one after it; an
    // existing file is never replaced, even by another process's at the same
    // moment, and no number wraps round.
    // The name taken, or nothing (and `error` set).
    std::optional<std::string> take_numbered_name(const std::string& prefix,
                                                  const std::string& suffix, mode_t mode,
                                                  std::string& error);
    // Removes the temporary (nothing else is touched).
    void discard();

private:
    bool make(const std::string& pattern, std::string& error);
    bool finish_data(mode_t mode, std::string& error);
    bool fail(std::string& error, int code);
    bool no_number_above(const std::string& prefix, const std::string& suffix, std::string& error);

    int dir_fd_ = -1;
    int fd_ = -1;
    std::string name_;
    int slot_ = -1;
    unsigned long long number_ = 0; // create_numbered's choice
};

// The mode bits a new file gets under the process's umask.
mode_t new_file_mode();

} // namespace host
