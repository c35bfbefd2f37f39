// A display back-end: where the emulated display is shown, with whatever
// keys it brings of its own.
#pragma once

#include "host/backend/backend_settings.h"
#include "pc/display.h"
#include "pc/keyboard.h"

#include <string>

namespace host {

class Backend {
public:
    virtual ~Backend() = default;
    virtual DisplayKind kind() const = 0;
    virtual pc::Display& display() = 0;
    // Keys from the back-end itself (a window's), besides standard input.
    virtual pc::KeySource* keys() { return nullptr; }
    // Real time suits a back-end that shows frames to a person.
    virtual ClockKind default_clock() const = 0;
    // What went wrong with the display itself during the run, if anything:
    // the program then ends with a host failure.
    virtual std::string failure() const { return {}; }
};

// No display at all: the frames are scanned out and dropped, standard input
// is the only keyboard, and the clock runs as fast as the machine can go.
class NoneBackend final : public Backend {
public:
    DisplayKind kind() const override { return DisplayKind::None; }
    pc::Display& display() override { return display_; }
    ClockKind default_clock() const override { return ClockKind::Virtual; }

private:
    pc::NullDisplay display_;
};

} // namespace host
