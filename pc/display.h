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

// The frame that was just displayed, as handed over at the start of its
// vertical retrace. What the registers made of it is always there; its
// pixels are scanned out of video memory only if someone asks for them
// before present() returns, and then once however many ask. A frame nobody
// looks at costs no scan-out.
class PresentedFrame {
public:
    virtual ~PresentedFrame() = default;
    virtual const FrameInfo& info() const = 0;
    // The frame with its pixels.
    virtual const Frame& frame() const = 0;
    // The whole of video memory at that moment.
    virtual const VideoMemory& memory() const = 0;
};

// A frame whose pixels are already there (for callers that hold one).
class ReadyFrame final : public PresentedFrame {
public:
    ReadyFrame(const Frame& frame, const VideoMemory& memory) : frame_(frame), memory_(memory) {}
    const FrameInfo& info() const override { return frame_; }
    const Frame& frame() const override { return frame_; }
    const VideoMemory& memory() const override { return memory_; }

private:
    const Frame& frame_;
    const VideoMemory& memory_;
};

class Display {
public:
    virtual ~Display() = default;
    // After every BIOS mode set, text or graphics.
    virtual void mode_changed(const ModeInfo& info) = 0;
    // At the start of each vertical retrace in a graphics mode.
    virtual void present(const PresentedFrame& frame) = 0;
};

// Shows nothing.
class NullDisplay final : public Display {
public:
    void mode_changed(const ModeInfo&) override {}
    void present(const PresentedFrame&) override {}
};

} // namespace pc
