// The demonstration: border, slugs placed and drawn, then one frame per
// display refresh until a key is waiting. The wait for the vertical retrace
// inside SETVIEWPOSITION is what paces the loop.
#include "PROGRAMS/demo_loop.h"
#include "PROGRAMS/demo.h"
#include "PROGRAMS/slugs.h"
#include "pc/pc.h"
#include "vga/vga.h"

namespace {

void DRAWBORDER() {
    HLIN(0, 0, XMAX, 1);
    HLIN(0, YMAX, XMAX, 1);
    VLIN(0, 0, YMAX, 1);
    VLIN(XMAX, 0, YMAX, 1);
}

// Colour, x, y and direction of every slug, the random draws in that order.
void PLACEBALLS() {
    for (std::int16_t I = 1; I <= BALLPTR; ++I) {
        BALLREC& BALL = BALLS[I];
        BALL.COLOR = static_cast<std::uint8_t>(pc::random(15) + 1);
        BALL.X = WRAP16(I * SIZEX + 2);
        // The count is a 16-bit number taken unsigned: a negative difference
        // asks for a large range, a zero one gives 0.
        const auto RANGE = static_cast<std::uint16_t>(YSIZE - 2 * SIZEX);
        BALL.Y = WRAP16(SIZEX + pc::random(RANGE));
        BALL.DIRECTION = static_cast<std::uint8_t>(pc::random(8));
        BALL.QUEUEHEAD = 1;
        BALL.QUEUETAIL = 1;
    }
}

void SETARENA() {
    X1 = WRAP16(SIZEX + 2);
    Y1 = WRAP16(SIZEY + 2);
    X2 = WRAP16(XSIZE - 2);
    Y2 = WRAP16(YSIZE - 2);
}

// The window centred on slug 1 as far as the virtual screen allows; lower
// clamps first, then upper clamps.
void FOLLOWFIRSTBALL() {
    const std::int16_t X = BALLS[1].X;
    const std::int16_t Y = BALLS[1].Y;
    std::int16_t VIEWX = WRAP16(X - SCRNX / 2);
    if (VIEWX < 0) VIEWX = 0;
    std::int16_t VIEWY = WRAP16(Y - SCRNY / 2);
    if (VIEWY < 0) VIEWY = 0;
    const std::int16_t LASTVIEWX = WRAP16(XMAX - SCRNX + 1);
    const std::int16_t LASTVIEWY = WRAP16(YMAX - SCRNY + 1);
    if (VIEWX > LASTVIEWX) VIEWX = LASTVIEWX;
    if (VIEWY > LASTVIEWY) VIEWY = LASTVIEWY;
    SETVIEWPOSITION(VIEWX, VIEWY);
}

void DRAWDIAGONALS() {
    LINE(0, 0, XMAX, YMAX, 15);
    LINE(XMAX, 0, 0, YMAX, 15);
}

} // namespace

void ELLIPSEDEMO() {
    DRAWBORDER();
    PLACEBALLS();
    SETARENA();
    for (std::int16_t I = 1; I <= BALLPTR; ++I) DRAWBALL(I);

    // A key already waiting ends the demo before the first frame.
    while (!pc::key_pressed()) {
        FINDCOLLISIONS();
        for (std::int16_t I = 1; I <= BALLPTR; ++I) {
            ERASEBALL(I);
            DRAWBALL(I);
        }
        FOLLOWFIRSTBALL();
        if (pc::random(10) == 0) DRAWDIAGONALS();
    }
    // One read: a key without a character code leaves its scan code unread.
    CH = static_cast<char>(pc::read_key());
}
