// What the host writes when the demo has ended, just before text mode
// returns: video memory, the demo's state as JSON, and a screenshot.
#pragma once

#include "host/state/state_dump.h"

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace host {

struct DumpPaths {
    std::optional<std::string> vram;
    std::optional<std::string> state;
    std::optional<std::string> screenshot;
};

// Writes the requested files; each is complete or absent. Failures are
// reported on `errors` and remembered.
class EndOfDemoDumps {
public:
    explicit EndOfDemoDumps(DumpPaths paths) : paths_(std::move(paths)) {}
    void write(pc::Machine& machine, std::ostream& errors);
    bool failed() const { return failed_; }

private:
    void write_file(const std::string& option, const std::string& path,
                    const std::vector<unsigned char>& bytes, std::ostream& errors);

    DumpPaths paths_;
    bool failed_ = false;
};

} // namespace host
