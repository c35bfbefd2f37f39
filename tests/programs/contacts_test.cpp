#include "PROGRAMS/slugs.h"
#include "program_state.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using test::ProgramState;
using Contacts = ProgramState;

// Where slug J lies as seen from a slug at offset (dx, dy) from it, read off
// the offset form of the probes: sides before corners, in the probe order.
std::uint8_t expected_hit(int dx, int dy, int sx, int sy) {
    const auto in = [](int v, int lo, int hi) { return lo <= v && v <= hi; };
    if (in(dx, 0, 2 * sx) && in(dy, -sy, sy)) return LEFT;
    if (in(dx, -sx, sx) && in(dy, 0, 2 * sy)) return TOP;
    if (in(dx, -sx, sx) && in(dy, -2 * sy, 0)) return BOTTOM;
    if (in(dx, -2 * sx, 0) && in(dy, -sy, sy)) return RIGHT;
    if (in(dx, 0, 2 * sx) && in(dy, 0, 2 * sy)) return TL;
    if (in(dx, -2 * sx, 0) && in(dy, 0, 2 * sy)) return TR;
    if (in(dx, 0, 2 * sx) && in(dy, -2 * sy, 0)) return BL;
    if (in(dx, -2 * sx, 0) && in(dy, -2 * sy, 0)) return BR;
    return NOTHING;
}

TEST_F(Contacts, FindHitMatchesTheOffsetTable) {
    struct Size {
        std::int16_t x, y;
    };
    for (const Size size : {Size{7, 6}, Size{3, 9}, Size{1, 1}, Size{0, 0}, Size{20, 3}}) {
        SIZEX = size.x;
        SIZEY = size.y;
        place(2, 300, 400, NORTH);
        for (int dx = -2 * size.x - 3; dx <= 2 * size.x + 3; ++dx) {
            for (int dy = -2 * size.y - 3; dy <= 2 * size.y + 3; ++dy) {
                EXPECT_EQ(FINDHIT(static_cast<std::int16_t>(300 + dx),
                                  static_cast<std::int16_t>(400 + dy), 2),
                          expected_hit(dx, dy, size.x, size.y))
                    << "size " << size.x << " x " << size.y << ", dx " << dx << ", dy " << dy;
            }
        }
    }
}

TEST_F(Contacts, NamedCases) {
    SIZEX = 7;
    SIZEY = 6;
    struct Case {
        const char* what;
        int dx, dy;
        std::uint8_t code;
    };
    const Case cases[] = {
        {"same position", 0, 0, LEFT},
        {"boxes touch at a corner, other up-left", 14, 12, TL},
        {"boxes touch at a corner, other down-right", -14, -12, BR},
        {"other up-right", -14, 12, TR},
        {"other down-left", 14, -12, BL},
        {"one pixel apart in x", 15, 0, NOTHING},
        {"one pixel apart in y", 0, 13, NOTHING},
        {"further right and level", 5, 0, LEFT},
        {"further left and level", -5, 0, TOP},
        {"further left by more than a width", -8, 0, RIGHT},
        {"left of and below", -5, 3, TOP},
        {"left of and above", -5, -3, BOTTOM},
    };
    place(2, 100, 100, NORTH);
    for (const Case& c : cases) {
        EXPECT_EQ(FINDHIT(static_cast<std::int16_t>(100 + c.dx),
                          static_cast<std::int16_t>(100 + c.dy), 2),
                  c.code)
            << c.what;
    }
}

TEST_F(Contacts, TwoSlugsTouchingAtACornerGetOppositeCodes) {
    SIZEX = 7;
    SIZEY = 6;
    STEP = 0;
    arena_0d();
    BALLPTR = 2;
    place(1, 100, 100, EAST);
    place(2, 114, 112, WEST);
    FINDCOLLISIONS();
    EXPECT_EQ(BALLS[1].COLLISION, BR);
    EXPECT_EQ(BALLS[2].COLLISION, TL);
    // BR turns EAST to NE; TL turns WEST to SW.
    EXPECT_EQ(BALLS[1].DIRECTION, NE);
    EXPECT_EQ(BALLS[2].DIRECTION, SW);

    place(1, 200, 200, EAST);
    place(2, 200, 200, WEST);
    FINDCOLLISIONS();
    EXPECT_EQ(BALLS[1].COLLISION, LEFT);
    EXPECT_EQ(BALLS[2].COLLISION, LEFT);
    EXPECT_EQ(BALLS[1].DIRECTION, EAST);
    EXPECT_EQ(BALLS[2].DIRECTION, EAST);
}

TEST_F(Contacts, BoxesDoNotWrapAtTheEndsOfTheRange) {
    // In 16 bits the right edge of a box at 32760 would wrap to -32762 and
    // land in the box of a slug at -32768.
    SIZEX = 7;
    SIZEY = 6;
    place(2, -32768, 100, NORTH);
    EXPECT_EQ(FINDHIT(32760, 100, 2), NOTHING);
    place(2, 100, -32768, NORTH);
    EXPECT_EQ(FINDHIT(100, 32760, 2), NOTHING);
    place(2, 32760, 32760, NORTH);
    EXPECT_EQ(FINDHIT(32767, 32766, 2), LEFT);
}

TEST_F(Contacts, NegativeSizesFindNoContact) {
    SIZEX = -3;
    SIZEY = 4;
    place(2, 50, 50, NORTH);
    for (int dx = -10; dx <= 10; ++dx) {
        for (int dy = -10; dy <= 10; ++dy) {
            EXPECT_EQ(
                FINDHIT(static_cast<std::int16_t>(50 + dx), static_cast<std::int16_t>(50 + dy), 2),
                NOTHING);
        }
    }
}

TEST(Inb, ClosedBoxWithSignedComparisons) {
    EXPECT_TRUE(INB(-5, -5, 5, 5, -5, 5));
    EXPECT_TRUE(INB(-5, -5, 5, 5, 5, -5));
    EXPECT_FALSE(INB(-5, -5, 5, 5, 6, 0));
    EXPECT_FALSE(INB(-5, -5, 5, 5, 0, -6));
    EXPECT_FALSE(INB(5, 5, -5, -5, 0, 0)); // an inverted box holds nothing
    EXPECT_TRUE(INB(-32768, -32768, 32767, 32767, -32768, 32767));
}

// Bound codes are judged at the midway position; with STEP 0 that is where
// the slug stands.
TEST_F(Contacts, BoundTestsOverwriteInTheirOrder) {
    SIZEX = 7;
    SIZEY = 6;
    STEP = 0;
    arena_0d(); // X1 9, Y1 8, X2 638, Y2 798
    BALLPTR = 1;
    struct Case {
        const char* where;
        std::int16_t x, y;
        std::uint8_t code;
    };
    const Case cases[] = {
        {"inside", 300, 300, NOTHING},
        {"on the left bound", 9, 300, LEFT},
        {"on the right bound", 631, 300, RIGHT},
        {"on the top bound", 300, 8, TOP},
        {"on the bottom bound", 300, 792, BOTTOM},
        {"one inside each bound", 10, 9, NOTHING},
        {"top-left corner", 9, 8, TOP},
        {"top-right corner", 631, 8, TOP},
        {"bottom-left corner", 9, 792, BOTTOM},
        {"bottom-right corner", 631, 792, BOTTOM},
        {"far beyond the left", -30000, 300, LEFT},
    };
    for (const Case& c : cases) {
        place(1, c.x, c.y, NORTH);
        FINDCOLLISIONS();
        EXPECT_EQ(BALLS[1].COLLISION, c.code) << c.where;
    }

    // With the slug wider than the arena both side tests hold: RIGHT wins.
    SIZEX = 400;
    arena_0d();
    place(1, 300, 300, NORTH);
    FINDCOLLISIONS();
    EXPECT_EQ(BALLS[1].COLLISION, RIGHT);
}

TEST_F(Contacts, ABoundHidesTheOtherSlugs) {
    SIZEX = 7;
    SIZEY = 6;
    STEP = 0;
    arena_0d();
    BALLPTR = 2;
    place(1, 9, 300, SW);  // on the left bound
    place(2, 12, 300, NE); // overlapping slug 1, inside the arena
    FINDCOLLISIONS();
    EXPECT_EQ(BALLS[1].COLLISION, LEFT);
    EXPECT_EQ(BALLS[1].DIRECTION, SE);
    EXPECT_EQ(BALLS[2].COLLISION, LEFT); // slug 1 lies to its left
    EXPECT_EQ(BALLS[2].DIRECTION, NE);
}

TEST_F(Contacts, TheFirstTouchingSlugInIndexOrderDecides) {
    SIZEX = 7;
    SIZEY = 6;
    STEP = 0;
    arena_0d();
    BALLPTR = 3;
    place(1, 300, 300, NORTH);
    place(2, 290, 290, NORTH); // up-left of slug 1 (corner)
    place(3, 295, 300, NORTH); // left of slug 1 (side)
    FINDCOLLISIONS();
    EXPECT_EQ(BALLS[1].COLLISION, TL);
    EXPECT_EQ(BALLS[1].DIRECTION, NE);
}

TEST_F(Contacts, WallBounceEndsTheFrameWhereThePreviousOneEnded) {
    SIZEX = 7;
    SIZEY = 6;
    STEP = 3;
    arena_0d(); // X1 = 9
    BALLPTR = 1;
    place(1, 12, 300, WEST);
    FINDCOLLISIONS(); // midway 9 touches the bound
    EXPECT_EQ(BALLS[1].COLLISION, LEFT);
    EXPECT_EQ(BALLS[1].DIRECTION, EAST);
    EXPECT_EQ(BALLS[1].X, 12);
    EXPECT_EQ(BALLS[1].Y, 300);
    FINDCOLLISIONS();
    EXPECT_EQ(BALLS[1].X, 18);

    // Midway still inside: the frame ends beyond the bound, and the bounce
    // frame that follows ends at that same position.
    place(1, 13, 300, WEST);
    FINDCOLLISIONS();
    EXPECT_EQ(BALLS[1].COLLISION, NOTHING);
    EXPECT_EQ(BALLS[1].X, 7);
    EXPECT_FALSE(INARENA(BALLS[1].X, BALLS[1].Y));
    FINDCOLLISIONS();
    EXPECT_EQ(BALLS[1].COLLISION, LEFT);
    EXPECT_EQ(BALLS[1].X, 7);
    FINDCOLLISIONS();
    EXPECT_EQ(BALLS[1].X, 13);
}

TEST_F(Contacts, CornerOfTheArenaReversesOneAxisAtATime) {
    SIZEX = 7;
    SIZEY = 6;
    STEP = 3;
    arena_0d(); // X1 9, Y1 8
    BALLPTR = 1;
    place(1, 12, 11, NW); // midway (9, 8): both bounds, TOP wins
    FINDCOLLISIONS();
    EXPECT_EQ(BALLS[1].COLLISION, TOP);
    EXPECT_EQ(BALLS[1].DIRECTION, SW);
    EXPECT_EQ(BALLS[1].X, 6);
    EXPECT_EQ(BALLS[1].Y, 11);
    FINDCOLLISIONS(); // midway (3, 14): only the left bound now
    EXPECT_EQ(BALLS[1].COLLISION, LEFT);
    EXPECT_EQ(BALLS[1].DIRECTION, SE);
    EXPECT_EQ(BALLS[1].X, 6);
    EXPECT_EQ(BALLS[1].Y, 17);
}

TEST_F(Contacts, ContactsAreJudgedOnTheSamePositions) {
    // Slug order must not matter: slug 1's bounce does not move it before
    // slug 2 is judged.
    SIZEX = 7;
    SIZEY = 6;
    STEP = 2;
    arena_0d();
    BALLPTR = 2;
    place(1, 100, 100, EAST);
    place(2, 116, 100, WEST); // midway positions 102 and 114: 12 apart
    FINDCOLLISIONS();
    EXPECT_EQ(BALLS[1].COLLISION, RIGHT);
    EXPECT_EQ(BALLS[2].COLLISION, LEFT);
    EXPECT_EQ(BALLS[1].DIRECTION, WEST);
    EXPECT_EQ(BALLS[2].DIRECTION, EAST);
    EXPECT_EQ(BALLS[1].X, 100);
    EXPECT_EQ(BALLS[2].X, 116);
}

TEST_F(Contacts, NoSlugsNothingHappens) {
    BALLPTR = 0;
    STEP = 3;
    place(1, 50, 50, EAST);
    BALLS[1].COLLISION = 99;
    FINDCOLLISIONS();
    EXPECT_EQ(BALLS[1].X, 50);
    EXPECT_EQ(BALLS[1].COLLISION, 99);
}

} // namespace
