/*
 * Checks that MOVEBALL shifts a slug by a signed STEP along the axes of its direction and wraps in
 * 16 bits. The tests set STEP, put a slug down with place and read BALLS back. The fixture resets
 * the program state around each test, so STEP does not carry over.
 */
#include "PROGRAMS/slugs.h"
#include "program_state.h"

#include <gtest/gtest.h>

namespace {

using test::ProgramState;
using Stepping = ProgramState;

TEST_F(Stepping, EachDirectionMovesAFullStepOnItsAxes) {
    struct Case {
        std::uint8_t direction;
        int dx, dy;
    };
    const Case cases[] = {{NORTH, 0, -1}, {SOUTH, 0, 1}, {EAST, 1, 0}, {WEST, -1, 0},
                          {NE, 1, -1},    {SE, 1, 1},    {NW, -1, -1}, {SW, -1, 1}};
    // A negative step runs the slug backwards: NE with -4 takes (100, 200) to (96, 204).
    for (const std::int16_t step : {3, 0, -4, 1000}) {
        STEP = step;
        for (const Case& c : cases) {
            place(1, 100, 200, c.direction);
            MOVEBALL(1);
            EXPECT_EQ(BALLS[1].X, 100 + c.dx * step) << "step " << step;
            EXPECT_EQ(BALLS[1].Y, 200 + c.dy * step) << "step " << step;
            EXPECT_EQ(BALLS[1].DIRECTION, c.direction);
        }
    }
}

TEST_F(Stepping, AnUnknownDirectionStandsStill) {
    STEP = 5;
    place(1, 10, 20, 8);
    MOVEBALL(1);
    EXPECT_EQ(BALLS[1].X, 10);
    EXPECT_EQ(BALLS[1].Y, 20);
}

TEST_F(Stepping, PositionsWrapAtTheEndsOfTheSixteenBitRange) {
    STEP = 3;
    // X: 32766 + 3 = 32769, less 65536 is -32767. Y wraps the other way.
    place(1, 32766, -32767, NE);
    MOVEBALL(1);
    EXPECT_EQ(BALLS[1].X, -32767);
    EXPECT_EQ(BALLS[1].Y, 32766);

    STEP = -32768;
    place(1, -1, 0, SE);
    MOVEBALL(1);
    EXPECT_EQ(BALLS[1].X, 32767);
    EXPECT_EQ(BALLS[1].Y, -32768);
    MOVEBALL(1); // -32768 + -32768 wraps to 0
    EXPECT_EQ(BALLS[1].Y, 0);
}

TEST_F(Stepping, OnlyTheNamedSlugMoves) {
    STEP = 2;
    place(1, 50, 50, EAST);
    place(2, 60, 60, EAST);
    MOVEBALL(2);
    EXPECT_EQ(BALLS[1].X, 50);
    EXPECT_EQ(BALLS[2].X, 62);
}

} // namespace
