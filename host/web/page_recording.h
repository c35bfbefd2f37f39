// Record on the page: the presented frames sampled as the native --record
// samples them (every 20 ms of emulated time, the newest frame at each point,
// equal samples in a row one image, the last frame the last image), each
// image handed to the page script, which encodes the GIF. Nothing is left
// out: the page waits for its encoder as the native build does on the
// virtual clock, so both give the same images with the same delays.
#pragma once

#include "pc/frame.h"

#include <cstdint>
#include <vector>

namespace web {

class PageRecording {
public:
    // From the next frame presented until the mode changes or end().
    void arm() { armed_ = true; }
    bool active() const { return armed_ || started_; }
    void add(const pc::Frame& frame);
    // The last image, and the page told the recording is complete; armed,
    // it is disarmed.
    void end();
    // A mode change ends a recording under way, as the native one's does.
    void mode_changed() {
        if (started_) end();
    }

private:
    void take_sample(const pc::Frame& frame);
    void emit();

    bool armed_ = false;
    bool started_ = false;
    int width_ = 0;
    int height_ = 0;
    std::uint64_t next_sample_ = 0;
    pc::Frame held_;
    bool has_held_ = false;
    pc::Frame pending_; // sampled, not yet handed over: its delay still grows
    std::uint64_t pending_samples_ = 0;
};

} // namespace web
