/*
 * Copies the program's globals into plain values, so a view already taken stays as it was while
 * the program runs on.
 */
#include "host/state/program_view.h"

#include "PROGRAMS/demo.h"
#include "vga/vga.h"

namespace host {

ProgramView program_view() {
    ProgramView view;
    view.screen_mode = SCREENMODE;
    view.bytes_per_line = BYTESPERLINE;
    const VirtualScreenSize screen = program_virtual_screen();
    view.virtual_width = screen.width;
    view.virtual_height = screen.height;
    // Entries are read from index 1; the second bound stops at MAXBALLS even when BALLPTR is
    // larger.
    for (int i = 1; i <= BALLPTR && i <= MAXBALLS; ++i) {
        const auto& ball = BALLS[i];
        view.slugs.push_back({ball.X, ball.Y, ball.COLOR, ball.DIRECTION, ball.COLLISION,
                              ball.QUEUEHEAD, ball.QUEUETAIL});
    }
    return view;
}

VirtualScreenSize program_virtual_screen() {
    return {XSIZE, YSIZE};
}

} // namespace host
