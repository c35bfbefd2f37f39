/*
 * Copies the demo's globals and the adapter's registers into a DemoState for reporting.
 */
#include "host/demo_snapshot.h"

#include "PROGRAMS/demo.h"
#include "pc/machine.h"
#include "vga/vga.h"

namespace host {

DemoState capture_demo_state(pc::Machine& machine) {
    const pc::VgaAdapter& vga = machine.vga();
    DemoState state;
    state.mode = SCREENMODE;
    state.bytes_per_line = BYTESPERLINE;
    // Counted by the keyboard's negative key tests, not by frames scanned out.
    state.frames = machine.keyboard().negative_key_tests();
    // What the last SETVIEWPOSITION wrote, whether or not it is on screen yet.
    state.start_address = static_cast<std::uint16_t>(vga.crtc(0x0C) << 8 | vga.crtc(0x0D));
    state.pel_panning = vga.attribute(0x13) & 7;
    // Slots count from 1; MAXBALLS caps the walk even if BALLPTR is larger.
    for (int i = 1; i <= BALLPTR && i <= MAXBALLS; ++i) {
        const auto& ball = BALLS[i];
        state.slugs.push_back({ball.X, ball.Y, ball.COLOR, ball.DIRECTION, ball.COLLISION,
                               ball.QUEUEHEAD, ball.QUEUETAIL});
    }
    return state;
}

} // namespace host
