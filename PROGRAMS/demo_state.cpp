// The program's globals and their values at program start.
#include "PROGRAMS/demo.h"
#include "PROGRAMS/program.h"

std::int16_t XMAX, YMAX;
std::int16_t XSIZE, YSIZE;
std::int16_t SCRNX, SCRNY;

std::int16_t SIZEX, SIZEY;
std::int16_t STEP;
bool TRACE;
std::int16_t BALLPTR;
std::int16_t QUEUELENGTH;
std::int16_t SCREENMODE;

std::int16_t X1, Y1, X2, Y2;

// Starts zeroed: with no slugs the view rests at (0, 0).
BALLRECARRAY BALLS;

char CH;
std::string STEPS, SIZEXS, SIZEYS, SECTIONS, SLUGS, MODES;
std::int16_t CODE;

void RESETPROGRAMSTATE() {
    BYTESPERLINE = 40;
    XMAX = YMAX = 0;
    XSIZE = YSIZE = 0;
    SCRNX = SCRNY = 0;
    SIZEX = SIZEY = 0;
    STEP = 0;
    TRACE = false;
    BALLPTR = 0;
    QUEUELENGTH = 0;
    SCREENMODE = 0;
    X1 = Y1 = X2 = Y2 = 0;
    BALLS = BALLRECARRAY{};
    CH = 0;
    STEPS.clear();
    SIZEXS.clear();
    SIZEYS.clear();
    SECTIONS.clear();
    SLUGS.clear();
    MODES.clear();
    CODE = 0;
}
