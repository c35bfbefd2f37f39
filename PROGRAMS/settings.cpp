// The settings made from the raw answers, and the geometry of the chosen mode.
#include "PROGRAMS/demo.h"
#include "PROGRAMS/dialogue.h"
#include "pc/pc.h"

#include <string>

namespace {

// An empty answer takes the default unconverted; any other keeps the low 16
// bits of the conversion (0 when it failed).
std::int16_t ANSWERVALUE(const std::string& ANSWER, std::int16_t DEFAULTVALUE) {
    if (ANSWER.empty()) return DEFAULTVALUE;
    return WRAP16(pc::str_to_int(ANSWER, CODE));
}

} // namespace

void CONVERTANSWERS() {
    STEP = ANSWERVALUE(STEPS, 3);
    SIZEX = ANSWERVALUE(SIZEXS, 7);
    SIZEY = ANSWERVALUE(SIZEYS, 6);
    QUEUELENGTH = ANSWERVALUE(SECTIONS, 10);
    if (QUEUELENGTH < 0 || QUEUELENGTH > QUEUESIZE) QUEUELENGTH = 10;
    BALLPTR = ANSWERVALUE(SLUGS, 6);
    if (BALLPTR < 0 || BALLPTR > MAXBALLS) BALLPTR = 6;
}

void SETGEOMETRY() {
    // Each virtual screen fills one 64 KB plane as nearly as whole lines allow.
    switch (SCREENMODE) {
    case 0x10:
        BYTESPERLINE = 120;
        XMAX = 959;
        YMAX = 539;
        SCRNX = 640;
        SCRNY = 350;
        break;
    case 0x12:
        BYTESPERLINE = 120;
        XMAX = 959;
        YMAX = 539;
        SCRNX = 640;
        SCRNY = 480;
        break;
    default:
        BYTESPERLINE = 80;
        XMAX = 639;
        YMAX = 799;
        SCRNX = 320;
        SCRNY = 200;
        break;
    }
    XSIZE = WRAP16(XMAX + 1);
    YSIZE = WRAP16(YMAX + 1);
}
