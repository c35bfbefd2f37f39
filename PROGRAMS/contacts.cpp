// Contact detection: each slug gets one contact code per frame, from the
// arena bounds or else from the first other slug whose box it touches.
#include "PROGRAMS/demo.h"
#include "PROGRAMS/slugs.h"

bool INB(std::int32_t BX1, std::int32_t BY1, std::int32_t BX2, std::int32_t BY2, std::int32_t X,
         std::int32_t Y) {
    return BX1 <= X && X <= BX2 && BY1 <= Y && Y <= BY2;
}

std::uint8_t FINDHIT(std::int16_t X, std::int16_t Y, std::int16_t J) {
    // Boxes from a position to position + 2 x size, in 32 bits so that no sum wraps.
    const std::int32_t B1X1 = X;
    const std::int32_t B1Y1 = Y;
    const std::int32_t B1X2 = B1X1 + 2 * std::int32_t{SIZEX};
    const std::int32_t B1Y2 = B1Y1 + 2 * std::int32_t{SIZEY};
    const std::int32_t B2X1 = BALLS[J].X;
    const std::int32_t B2Y1 = BALLS[J].Y;
    const std::int32_t B2X2 = B2X1 + 2 * std::int32_t{SIZEX};
    const std::int32_t B2Y2 = B2Y1 + 2 * std::int32_t{SIZEY};
    const std::int32_t L = B1Y1 + SIZEY; // y of the midpoints of the left and right sides
    const std::int32_t T = B1X1 + SIZEX; // x of the midpoints of the top and bottom sides

    std::uint8_t RESULT = NOTHING;
    // Corners first; a side found afterwards overrides the corner.
    if (INB(B2X1, B2Y1, B2X2, B2Y2, B1X1, B1Y1))
        RESULT = TL;
    else if (INB(B2X1, B2Y1, B2X2, B2Y2, B1X2, B1Y1))
        RESULT = TR;
    else if (INB(B2X1, B2Y1, B2X2, B2Y2, B1X1, B1Y2))
        RESULT = BL;
    else if (INB(B2X1, B2Y1, B2X2, B2Y2, B1X2, B1Y2))
        RESULT = BR;

    if (INB(B2X1, B2Y1, B2X2, B2Y2, B1X1, L))
        RESULT = LEFT;
    else if (INB(B2X1, B2Y1, B2X2, B2Y2, T, B1Y1))
        RESULT = TOP;
    else if (INB(B2X1, B2Y1, B2X2, B2Y2, T, B1Y2))
        RESULT = BOTTOM;
    else if (INB(B2X1, B2Y1, B2X2, B2Y2, B1X2, L))
        RESULT = RIGHT;
    return RESULT;
}

void FINDCOLLISIONS() {
    for (std::int16_t I = 1; I <= BALLPTR; ++I) MOVEBALL(I);

    // Judged at the midway position; nothing moves during this pass, so
    // every slug is judged against the same positions.
    for (std::int16_t I = 1; I <= BALLPTR; ++I) {
        BALLREC& BALL = BALLS[I];
        // Later bound tests overwrite earlier ones: bottom over top over
        // right over left, so a corner of the arena gives the vertical code.
        BALL.COLLISION = NOTHING;
        if (BALL.X <= X1) BALL.COLLISION = LEFT;
        if (std::int32_t{BALL.X} + SIZEX >= X2) BALL.COLLISION = RIGHT;
        if (BALL.Y <= Y1) BALL.COLLISION = TOP;
        if (std::int32_t{BALL.Y} + SIZEY >= Y2) BALL.COLLISION = BOTTOM;

        for (std::int16_t J = 1; J <= BALLPTR && BALL.COLLISION == NOTHING; ++J) {
            if (J != I) BALL.COLLISION = FINDHIT(BALL.X, BALL.Y, J);
        }
        DETECTBOUNCE(I);
    }

    for (std::int16_t I = 1; I <= BALLPTR; ++I) MOVEBALL(I);
}
