#include "host/picture/frame_slot.h"

#include <utility>
#include <vector>

namespace host {

void FrameSlot::put(const pc::Frame& frame, const pc::VideoMemory& memory, Size virtual_screen,
                    std::chrono::steady_clock::time_point arrived) {
    info_ = frame;
    arrived_ = arrived;
    pixels_.write(frame.pixels.data(), frame.pixels.size());
    if (with_memory_)
        memory_.write(reinterpret_cast<const std::uint8_t*>(memory.cells.data()),
                      sizeof memory.cells);
    virtual_screen_ = virtual_screen;
    pending_ = true;
}

bool FrameSlot::take(ShownFrame& into) {
    if (!std::exchange(pending_, false)) return false;
    static_cast<pc::FrameInfo&>(into.frame) = info_;
    into.frame.pixels.resize(pixels_.size());
    pixels_.read(into.frame.pixels.data(), into.frame.pixels.size());
    into.virtual_screen = virtual_screen_;
    into.arrived = arrived_;
    if (with_memory_) {
        if (!into.memory) into.memory = std::make_unique<pc::VideoMemory>();
        memory_.read(reinterpret_cast<std::uint8_t*>(into.memory->cells.data()),
                     sizeof into.memory->cells);
    }
    return true;
}

} // namespace host
