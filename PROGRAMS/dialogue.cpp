// The questions of the dialogue. Answers are kept raw here and converted
// only once every question has been answered.
#include "PROGRAMS/dialogue.h"
#include "PROGRAMS/demo.h"
#include "pc/pc.h"

void ASKNUMBERS() {
    pc::write_string("Enter step rate (1 to 5 recommended) [3]: ");
    STEPS = pc::read_line();
    pc::write_string("Enter ball width  (3 to 20 recommended) [7]: ");
    SIZEXS = pc::read_line();
    pc::write_string("Enter ball height (3 to 20 recommended) [6]: ");
    SIZEYS = pc::read_line();
    pc::write_string("Enter # of slug sections (1 to ");
    pc::write_integer(QUEUESIZE);
    pc::write_string(" required) [10]: ");
    SECTIONS = pc::read_line();
    pc::write_string("Enter # of slugs (1 to ");
    pc::write_integer(MAXBALLS);
    pc::write_string(" required) [6]: ");
    SLUGS = pc::read_line();
}

void ASKTRACES() {
    pc::write_string("Leave traces (y/n) [n]: ");
    // Other keys are dropped without echo; a key without a character code
    // comes as 0 and then its scan code, each tested like any other key.
    do {
        CH = pc::upcase(static_cast<char>(pc::read_key()));
    } while (CH != '\r' && CH != 'N' && CH != 'Y');
    if (CH == '\r') CH = 'N';
    pc::write_char(CH);
    pc::write_line_end();
    TRACE = CH == 'Y';
    pc::write_line_end();
}

void ASKMODE() {
    pc::write_string("Select a screen mode:");
    pc::write_line_end();
    pc::write_string("    1:  320x200x16, mode 0Dh");
    pc::write_line_end();
    pc::write_string("    2:  640x350x16, mode 10h");
    pc::write_line_end();
    pc::write_string("    3:  640x480x16, mode 12h");
    pc::write_line_end();
    pc::write_line_end();
    pc::write_string("Which mode (1-2 only) [1]: ");
    MODES = pc::read_line();

    // Only the exact answers count; mode 3 is taken although the question
    // offers 1 and 2.
    if (MODES.empty()) MODES = "1";
    if (MODES != "1" && MODES != "2" && MODES != "3") MODES = "1";
    switch (MODES[0]) {
    case '2':
        SCREENMODE = 0x10;
        break;
    case '3':
        SCREENMODE = 0x12;
        break;
    default:
        SCREENMODE = 0x0D;
        break;
    }
}
