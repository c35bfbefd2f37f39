// The credits banner at the top of the dialogue.
#include "PROGRAMS/dialogue.h"
#include "pc/pc.h"

// Writes fixed text line by line through the pc routines, once VGAPAN has set text mode 3 and
// before ASKNUMBERS asks anything.
void WRITEBANNER() {
    pc::write_string("VGA panning demonstration, by the vgapan authors");
    pc::write_line_end();
    pc::write_string("Slugs crawl over a virtual screen larger than the display;");
    pc::write_line_end();
    pc::write_string("the window follows the first one, panned pixel by pixel.");
    pc::write_line_end();
    pc::write_line_end();
    // The bracketed values are literal question text; CONVERTANSWERS, ASKTRACES and ASKMODE hold
    // the defaults separately, so change both together.
    pc::write_string("Press Enter to take the value in brackets.");
    pc::write_line_end();
    pc::write_string("Any key ends the demonstration.");
    pc::write_line_end();
    pc::write_string("Runs on an emulated PC with a VGA adapter.");
    pc::write_line_end();
    pc::write_line_end();
}
