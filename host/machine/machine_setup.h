// The emulated machine as every host sets it up before the program runs:
// bound as the program's PC, its key sources in order, the fixed seed, the
// panning latch and the console's echo.
#pragma once

#include "host/keys/frame_limit.h"
#include "pc/machine.h"

#include <cstdint>
#include <initializer_list>
#include <optional>

namespace host {

struct MachineSettings {
    std::optional<std::uint64_t> seed;
    std::optional<std::uint64_t> frames; // the frame limit: Enter after so many frames
    bool panning_per_line = false;       // the pel panning latched at each line, not each frame
    bool echo = false;                   // typed characters shown, where a person types them
};

class MachineSetup {
public:
    // `keys` are added in their order (a null one is left out), the frame
    // limit last, so that a real key typed before the limit comes first.
    void configure_machine(pc::Machine& machine, const MachineSettings& settings,
                           std::initializer_list<pc::KeySource*> keys);

private:
    std::optional<FrameLimitKeys> frame_limit_;
};

pc::PanningLatch panning_latch(bool per_line);

} // namespace host
