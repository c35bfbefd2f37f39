// Temporary files being written, each to be renamed over its destination
// once complete. A forced exit from a signal handler removes them, so that
// no half-written file is left behind.
#pragma once

#include <string>

namespace host {

// A slot to pass to untrack_temporary, or -1 when the table is full.
int track_temporary(const std::string& path);
void untrack_temporary(int slot);
// Async-signal-safe: unlinks every tracked file.
void remove_tracked_temporaries() noexcept;

} // namespace host
