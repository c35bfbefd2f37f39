// What the machine tells whoever shows its display. Implemented by the host's
// back-ends; the machine never knows which one it has.
#pragma once

#include "pc/frame.h"
#include "pc/video_memory.h"

#include <cstdint>

namespace pc {

struct ModeInfo {
    std::uint8_t mode = 3;
    bool graphics = false;
    int width = 0;  // visible pixels (graphics modes)
    int height = 0; // visible rows (graphics modes)
    int scan_lines_per_row = 1;
    double refresh_hz = 0.0;
};

class Display {
public:
    virtual ~Display() = default;
    // After every BIOS mode set, text or graphics.
    virtual void mode_changed(const ModeInfo& info) = 0;
    // At the start of each vertical retrace in a graphics mode: the frame that
    // was just displayed. `memory` is the whole of video memory at that moment.
    virtual void present(const Frame& frame, const VideoMemory& memory) = 0;
};

// Shows nothing.
class NullDisplay final : public Display {
public:
    void mode_changed(const ModeInfo&) override {}
    void present(const Frame&, const VideoMemory&) override {}
};

} // namespace pc
