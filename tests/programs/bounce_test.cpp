/*
 * Checks how DETECTBOUNCE turns a slug's direction for a contact code by comparing it with a
 * separate model that works on unit moves. The slugs are global state: detect fills slot 1 of
 * BALLS, runs the routine and reads the direction back, so each call brings its own input and
 * depends on no earlier one. The model flips parts of the move vector and looks the result up
 * again as a direction number. Fixed cells, values outside the table and a rule about straight
 * directions are checked without the model.
 */
#include "PROGRAMS/slugs.h"
#include "program_state.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using test::ProgramState;
using Bounce = ProgramState;

struct Vec {
    int dx, dy;
    bool operator==(const Vec&) const = default;
};

// The eight directions as unit moves, y growing downward.
constexpr std::array<Vec, 8> MOVES = {Vec{0, -1}, Vec{0, 1}, Vec{1, 0},   Vec{-1, 0},
                                      Vec{1, -1}, Vec{1, 1}, Vec{-1, -1}, Vec{-1, 1}};

std::uint8_t direction_of(Vec v) {
    for (std::uint8_t d = 0; d < 8; ++d) {
        if (MOVES[d] == v) return d;
    }
    // The failure is recorded but does not stop the test, so 0 is returned only to have a value to
    // go on with.
    ADD_FAILURE() << "no direction (" << v.dx << ", " << v.dy << ")";
    return 0;
}

// The bounce rules in geometric form. `toward` is where the contact lies.
// A side reverses the motion toward it; a corner reverses the diagonal into
// it and turns the straight directions toward it 45 degrees away from it.
std::uint8_t bounced(std::uint8_t direction, std::uint8_t code) {
    // Needs a direction below 8, as MOVES is indexed without a check.
    Vec v = MOVES[direction];
    const Vec side[4] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};     // TOP, BOTTOM, LEFT, RIGHT
    const Vec corner[4] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}}; // TL, TR, BL, BR
    // A code up to RIGHT indexes side, and TL to BR index corner; NOTHING enters neither branch
    // and keeps the move.
    if (code <= RIGHT) {
        const Vec s = side[code];
        if (s.dx != 0 && v.dx == s.dx) v.dx = -v.dx;
        if (s.dy != 0 && v.dy == s.dy) v.dy = -v.dy;
    } else if (code >= TL && code <= BR) {
        const Vec c = corner[code - TL];
        if (v == c) {
            v = Vec{-c.dx, -c.dy};
        } else if (v.dx == 0 && v.dy == c.dy) {
            // Moving up into TL, (0, -1) against (-1, -1) gains dx = 1 and becomes (1, -1), which
            // is NE.
            v.dx = -c.dx;
        } else if (v.dy == 0 && v.dx == c.dx) {
            v.dy = -c.dy;
        }
    }
    return direction_of(v);
}

std::uint8_t detect(std::uint8_t direction, std::uint8_t code) {
    BALLS[1].DIRECTION = direction;
    BALLS[1].COLLISION = code;
    DETECTBOUNCE(1);
    EXPECT_EQ(BALLS[1].COLLISION, code) << "the contact code is left as it was";
    return BALLS[1].DIRECTION;
}

TEST_F(Bounce, EveryCellOfTheTableFollowsTheRules) {
    for (std::uint8_t code = 0; code <= 8; ++code) {
        int changed = 0;
        for (std::uint8_t direction = 0; direction < 8; ++direction) {
            const std::uint8_t turned = detect(direction, code);
            EXPECT_EQ(turned, bounced(direction, code))
                << "code " << int{code} << ", direction " << int{direction};
            changed += turned != direction;
        }
        // A side turns the three directions with a part toward it, a corner its diagonal and the
        // two straight ones beside it.
        EXPECT_EQ(changed, code == NOTHING ? 0 : 3) << "code " << int{code};
    }
}

TEST_F(Bounce, CellsAsWritten) {
    struct Cell {
        std::uint8_t code, from, to;
    };
    const Cell cells[] = {
        {TOP, NORTH, SOUTH}, {TOP, NE, SE},   {TOP, NW, SW},   {TOP, EAST, EAST}, {BOTTOM, SE, NE},
        {LEFT, WEST, EAST},  {LEFT, NW, NE},  {RIGHT, SE, SW}, {TL, NORTH, NE},   {TL, WEST, SW},
        {TL, NW, SE},        {TL, NE, NE},    {TR, EAST, SE},  {TR, NE, SW},      {BL, SOUTH, SE},
        {BL, SW, NE},        {BR, SOUTH, SW}, {BR, EAST, NE},  {BR, SE, NW},      {NOTHING, SW, SW},
    };
    for (const Cell& c : cells) {
        EXPECT_EQ(detect(c.from, c.code), c.to)
            << "code " << int{c.code} << ", from " << int{c.from};
    }
}

TEST_F(Bounce, CodesAndDirectionsOutsideTheTableChangeNothing) {
    for (const std::uint8_t code : {9, 10, 100, 255}) {
        for (std::uint8_t direction = 0; direction < 8; ++direction) {
            EXPECT_EQ(detect(direction, code), direction) << "code " << int{code};
        }
    }
    // These directions go to detect alone, because the model has no move for them.
    for (std::uint8_t code = 0; code <= 8; ++code) {
        EXPECT_EQ(detect(8, code), 8);
        EXPECT_EQ(detect(200, code), 200);
    }
}

TEST_F(Bounce, StraightDirectionsComeOnlyFromTheirOwnAxis) {
    // So a slug crawling east or west keeps its row whatever it meets.
    const auto horizontal = [](std::uint8_t d) { return d == EAST || d == WEST; };
    const auto vertical = [](std::uint8_t d) { return d == NORTH || d == SOUTH; };
    for (std::uint8_t code = 0; code <= 8; ++code) {
        for (std::uint8_t direction = 0; direction < 8; ++direction) {
            const std::uint8_t turned = detect(direction, code);
            // The check runs one way: WEST may turn into SW at TL, but a diagonal must not become
            // straight.
            if (horizontal(turned)) {
                EXPECT_TRUE(horizontal(direction));
            }
            if (vertical(turned)) {
                EXPECT_TRUE(vertical(direction));
            }
        }
    }
}

} // namespace
