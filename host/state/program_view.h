// The host's one read-only view of the program's own state: what the state
// dump reports and what the window needs to size its map. Only this view
// reads the program's globals; everything else in the host takes its values.
#pragma once

#include <vector>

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

struct ProgramView {
    int screen_mode = 0;    // the demo's BIOS mode
    int bytes_per_line = 0; // of the virtual screen
    // The virtual screen in pixels, 0 x 0 until the demo has set it.
    int virtual_width = 0;
    int virtual_height = 0;
    std::vector<SlugState> slugs; // slug 1 first
};

ProgramView program_view();

// Only the virtual screen's size, as the program set it with its geometry
// (before its mode set). The adapter's own follows from its registers
// (pc::DisplayedScreen).
struct VirtualScreenSize {
    int width = 0;
    int height = 0;
};
VirtualScreenSize program_virtual_screen();

} // namespace host
