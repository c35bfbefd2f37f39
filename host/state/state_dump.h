// The demo's state as the host reports it (the --dump-state JSON), video
// memory as --dump-vram writes it.
#pragma once

#include "host/state/program_view.h"
#include "pc/video_memory.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pc {
class Machine;
} // namespace pc

namespace host {

struct StateDump {
    int mode = 0;           // the demo's BIOS mode
    int bytes_per_line = 0; // of the virtual screen
    std::uint64_t frames = 0;
    std::uint16_t start_address = 0; // as the view was last set: CRTC 0Ch/0Dh
    int pel_panning = 0;             // attribute controller 13h, 0 to 7
    std::vector<SlugState> slugs;    // slug 1 first
};

std::string state_json(const StateDump& state);

// The four planes one after the other, plane 0 first, 65,536 bytes each.
std::vector<unsigned char> vram_image(const pc::VideoMemory& memory);

// The state from the program's view and the adapter's registers. `frames` is
// the number of key tests that found no key: the demo tests once a frame.
StateDump capture_state_dump(pc::Machine& machine, const ProgramView& view);

} // namespace host
