// The program's entry point: text mode and the dialogue, the demo in the
// chosen graphics mode, text mode again, exit code 0.
#include "PROGRAMS/demo.h"
#include "PROGRAMS/demo_loop.h"
#include "PROGRAMS/dialogue.h"
#include "PROGRAMS/program.h"
#include "pc/pc.h"
#include "vga/vga.h"

void VGAPAN() {
    pc::randomize();
    SETMODE(3);
    WRITEBANNER();
    ASKNUMBERS();
    ASKTRACES();
    ASKMODE();
    CONVERTANSWERS();
    SETGEOMETRY();

    // The line width goes in after the mode set, which loads the mode's own.
    SETMODE(SCREENMODE);
    SETLINELENGTH(BYTESPERLINE);
    SETVIEWPOSITION(0, 0);
    ELLIPSEDEMO();
    SETMODE(3);
    pc::halt(0);
}
