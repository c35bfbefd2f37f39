// The bounce rules. A side code reverses the motion toward that side; a
// corner code reverses the diagonal into the corner and turns the two
// straight directions toward it 45 degrees away. Other directions keep going.
#include "PROGRAMS/demo.h"
#include "PROGRAMS/slugs.h"

namespace {

constexpr std::uint8_t KEEP = 0xFF;

// New direction by contact code (rows) and old direction (columns
// NORTH, SOUTH, EAST, WEST, NE, SE, NW, SW).
constexpr std::uint8_t BOUNCE[9][8] = {
    /* TOP     */ {SOUTH, KEEP, KEEP, KEEP, SE, KEEP, SW, KEEP},
    /* BOTTOM  */ {KEEP, NORTH, KEEP, KEEP, KEEP, NE, KEEP, NW},
    /* LEFT    */ {KEEP, KEEP, KEEP, EAST, KEEP, KEEP, NE, SE},
    /* RIGHT   */ {KEEP, KEEP, WEST, KEEP, NW, SW, KEEP, KEEP},
    /* NOTHING */ {KEEP, KEEP, KEEP, KEEP, KEEP, KEEP, KEEP, KEEP},
    /* TL      */ {NE, KEEP, KEEP, SW, KEEP, KEEP, SE, KEEP},
    /* TR      */ {NW, KEEP, SE, KEEP, SW, KEEP, KEEP, KEEP},
    /* BL      */ {KEEP, SE, KEEP, NW, KEEP, KEEP, KEEP, NE},
    /* BR      */ {KEEP, SW, NE, KEEP, KEEP, NW, KEEP, KEEP},
};

} // namespace

void DETECTBOUNCE(std::int16_t I) {
    BALLREC& BALL = BALLS[I];
    // Codes and directions outside the table change nothing.
    if (BALL.COLLISION > BR || BALL.DIRECTION > SW) return;
    const std::uint8_t TURNED = BOUNCE[BALL.COLLISION][BALL.DIRECTION];
    if (TURNED != KEEP) BALL.DIRECTION = TURNED;
}
