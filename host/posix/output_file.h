// Files the host writes when the demo has ended (dumps, screenshot): checked
// before the run, written so that each is either complete or absent.
#pragma once

#include <optional>
#include <span>
#include <string>

namespace host {

// Why `path` could not be written, or nothing when it can: its directory must
// exist and take a new file (tried with one that is removed at once), and the
// path must not be a directory. Leaves nothing behind.
std::optional<std::string> output_path_problem(const std::string& path);

// True when both paths lead to the same file (or would create the same one).
bool same_output_file(const std::string& a, const std::string& b);

// Writes `data` to a temporary file beside `path` and renames it into place,
// so that readers never see a partial file. A symbolic link is followed and
// its target replaced; a device or pipe is written directly. On failure
// nothing is left behind and `error` says what went wrong.
bool write_file_atomically(const std::string& path, std::span<const unsigned char> data,
                           std::string& error);

} // namespace host
