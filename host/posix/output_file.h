// Files the host writes (dumps, screenshots, recordings): checked before the
// run, written so that each is either complete or absent.
#pragma once

#include <optional>
#include <span>
#include <string>

namespace host {

// Where a path given for output leads, symbolic links followed: either a
// device or pipe written in place, or a file `name` in the existing
// directory `dir`, made as a temporary there and renamed at the end.
struct OutputTarget {
    std::string device; // set for a device or pipe
    std::string dir;
    std::string name;
    bool operator==(const OutputTarget&) const = default;
};

// The target of `path`, or nothing with `error` saying why there is none: a
// missing directory (a dangling link's included), a directory, a loop of links.
std::optional<OutputTarget> output_target(const std::string& path, std::string& error);

// Why `path` could not be written, or nothing when it can: its target's
// directory must take a new file (tried with the very temporary the writer
// will use, removed at once), the name must fit the file system, and a pipe
// must have a reader. A pipe is opened here, without waiting, and kept open
// for the write: a reader that is there now gets the data, and a pipe that
// nobody reads is refused rather than waited on for ever.
std::optional<std::string> output_path_problem(const std::string& path);

// Why files could not be made in `dir`, or nothing when they can.
std::optional<std::string> output_directory_problem(const std::string& dir);

// True when both paths lead to the same file (or would create the same one).
bool same_output_file(const std::string& a, const std::string& b);

// A descriptor for writing to the device or pipe `device`: the one
// output_path_problem kept, or one opened now without waiting for a reader.
// -1 with `error` set when it cannot be had.
int open_output_device(const std::string& device, std::string& error);

// Writes `data` to a temporary file beside the target of `path` and renames
// it into place, so that readers never see a partial file. A symbolic link
// is followed and its target replaced; a device or pipe is written directly.
// On failure nothing is left behind and `error` says what went wrong.
bool write_file_atomically(const std::string& path, std::span<const unsigned char> data,
                           std::string& error);

// Writes `data` in `dir` as the next free `prefix` NNNN `suffix`, never over
// an existing file. The path written (`dir` joined with the name), or
// nothing with `error` set.
std::optional<std::string> write_numbered_file(const std::string& dir, const std::string& prefix,
                                               const std::string& suffix,
                                               std::span<const unsigned char> data,
                                               std::string& error);

// `name` in `dir` as a user would write it: the name alone for the current
// directory.
std::string path_in(const std::string& dir, const std::string& name);

} // namespace host
