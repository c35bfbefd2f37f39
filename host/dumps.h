// What the host writes when the demo has ended, just before text mode
// returns: video memory, the demo's state as JSON, and a screenshot.
#pragma once

#include "pc/frame.h"
#include "pc/video_memory.h"

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace pc {
class Machine;
class VgaAdapter;
} // namespace pc

namespace host {

struct SlugState {
    int x = 0;
    int y = 0;
    int color = 0;
    int direction = 0;
    int collision = 0;
    int queue_head = 0;
    int queue_tail = 0;
};

struct DemoState {
    int mode = 0;           // the demo's BIOS mode
    int bytes_per_line = 0; // of the virtual screen
    std::uint64_t frames = 0;
    std::uint16_t start_address = 0; // as the view was last set: CRTC 0Ch/0Dh
    int pel_panning = 0;             // attribute controller 13h, 0 to 7
    std::vector<SlugState> slugs;    // slug 1 first
};

std::string state_json(const DemoState& state);

// The four planes one after the other, plane 0 first, 65,536 bytes each.
std::vector<unsigned char> vram_image(const pc::VideoMemory& memory);

// The picture the adapter shows now, for a screenshot taken before any frame
// was scanned out: the latched view, the current palette.
pc::Frame picture_now(const pc::VgaAdapter& vga);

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
