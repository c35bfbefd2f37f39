// One step of a slug: STEP pixels along each axis of its direction, in 16
// bits that wrap at the ends of the range.
#include "PROGRAMS/demo.h"
#include "PROGRAMS/slugs.h"

void MOVEBALL(std::int16_t I) {
    BALLREC& BALL = BALLS[I];
    std::int32_t DX = 0;
    std::int32_t DY = 0;
    switch (BALL.DIRECTION) {
    case NORTH:
        DY = -STEP;
        break;
    case SOUTH:
        DY = STEP;
        break;
    case EAST:
        DX = STEP;
        break;
    case WEST:
        DX = -STEP;
        break;
    case NE:
        DX = STEP;
        DY = -STEP;
        break;
    case SE:
        DX = STEP;
        DY = STEP;
        break;
    case NW:
        DX = -STEP;
        DY = -STEP;
        break;
    case SW:
        DX = -STEP;
        DY = STEP;
        break;
    default:
        return;
    }
    BALL.X = WRAP16(BALL.X + DX);
    BALL.Y = WRAP16(BALL.Y + DY);
}
