// The hand-over of frames from the program's thread to the window's: a slot
// that holds the newest frame, which replaces one the window has not taken
// yet. Pixels and video memory go through blocks that carry only what
// changed; the frame's info is copied whole.
#pragma once

#include "host/picture/changed_blocks.h"
#include "host/picture/picture_layout.h"
#include "pc/frame.h"
#include "pc/video_memory.h"

#include <chrono>
#include <memory>

namespace host {

// A frame as the window thread keeps it.
struct ShownFrame {
    pc::Frame frame;
    std::unique_ptr<pc::VideoMemory> memory; // with the map only
    Size virtual_screen;
    std::chrono::steady_clock::time_point arrived{}; // when it was put into the slot
};

// Not locked itself: both sides call it under the lock of the hand-over.
class FrameSlot {
public:
    explicit FrameSlot(bool with_memory) : with_memory_(with_memory) {}

    // The program's side: the newest frame (and, with the map, video memory).
    void put(const pc::Frame& frame, const pc::VideoMemory& memory, Size virtual_screen,
             std::chrono::steady_clock::time_point arrived = {});
    // The window's side: `into`, which holds what the last take gave, becomes
    // the newest frame. False where none came since.
    bool take(ShownFrame& into);
    bool pending() const { return pending_; }

private:
    bool with_memory_;
    pc::FrameInfo info_;
    Size virtual_screen_;
    std::chrono::steady_clock::time_point arrived_{};
    ChangedBlocks pixels_{256};
    ChangedBlocks memory_{4096};
    bool pending_ = false;
};

} // namespace host
