#include "PROGRAMS/slugs.h"
#include "demo_machine.h"
#include "pc/generator.h"
#include "vga/vga.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A 640 x 800 virtual screen in mode 0Dh with default-sized slugs.
class SlugDrawing : public ::testing::Test {
protected:
    test::DemoMachine demo{42};

    void SetUp() override {
        demo.machine.randomize();
        SETMODE(0x0D);
        SETLINELENGTH(80);
        SIZEX = 7;
        SIZEY = 6;
        QUEUELENGTH = 2;
        BALLPTR = 1;
        X1 = 9;
        Y1 = 8;
        X2 = 638;
        Y2 = 798;
    }

    int at(int x, int y) { return test::pixel(demo.machine.vga().memory(), 80, x, y); }

    // Pixels of each colour over the whole virtual screen.
    std::vector<int> census() {
        std::vector<int> count(16, 0);
        for (int y = 0; y < 800; ++y) {
            for (int x = 0; x < 640; ++x) ++count[at(x, y)];
        }
        return count;
    }

    static void place(std::int16_t x, std::int16_t y, std::uint8_t color) {
        BALLS[1].X = x;
        BALLS[1].Y = y;
        BALLS[1].COLOR = color;
        BALLS[1].QUEUEHEAD = 1;
        BALLS[1].QUEUETAIL = 1;
    }
};

TEST_F(SlugDrawing, ClipTestEdgesAreInclusive) {
    struct Case {
        const char* where;
        std::int16_t x, y;
        bool inside;
    };
    const Case cases[] = {
        {"X = X1", 9, 400, true},
        {"X = X1 - 1", 8, 400, false},
        {"Y = Y1", 300, 8, true},
        {"Y = Y1 - 1", 300, 7, false},
        {"X + SIZEX = X2", 631, 400, true},
        {"X + SIZEX = X2 + 1", 632, 400, false},
        {"Y + SIZEY = Y2", 300, 792, true},
        {"Y + SIZEY = Y2 + 1", 300, 793, false},
        {"top-left corner", 9, 8, true},
        {"bottom-right corner", 631, 792, true},
        {"near the end of the range", 32767, 400, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(INARENA(c.x, c.y), c.inside) << c.where;
    }

    // What passes is drawn whole (the 7 x 6 section covers 167 pixels) and
    // erased whole; what fails is neither.
    for (const Case& c : cases) {
        SETMODE(0x0D);
        SETLINELENGTH(80);
        place(c.x, c.y, 9);
        QUEUELENGTH = 1;
        DRAWBALL(1);
        EXPECT_EQ(census()[9], c.inside ? 167 : 0) << c.where;
        ERASEBALL(1);
        EXPECT_EQ(census()[0], 640 * 800) << c.where;
    }
}

TEST_F(SlugDrawing, PositionPlusSizeDoesNotWrapIntoTheArena) {
    // 32767 + SIZEX wraps to a negative number in 16 bits.
    X2 = 32767;
    Y2 = 32767;
    EXPECT_FALSE(INARENA(32767, 400));
    EXPECT_FALSE(INARENA(400, 32767));
    EXPECT_TRUE(INARENA(32760, 32761));
}

TEST_F(SlugDrawing, AnUndrawnPositionLeavesTheTrailWithoutAnErase) {
    // Slug 1 stands beyond the left bound: not drawn, but its position is
    // queued. Something else painted there must survive when that position
    // leaves the trail.
    QUEUELENGTH = 2;
    place(5, 400, 3);
    DRAWBALL(1);
    EXPECT_EQ(census()[3], 0);
    EXPECT_EQ(BALLS[1].QUEUEHEAD, 2);
    PSET(5, 400, 12);

    // Frame 1: not full yet, nothing erased; the slug now stands inside.
    ERASEBALL(1);
    BALLS[1].X = 100;
    DRAWBALL(1);
    EXPECT_EQ(census()[3], 167);

    // Frame 2: the undrawn position leaves; nothing is erased.
    ERASEBALL(1);
    EXPECT_EQ(BALLS[1].QUEUETAIL, 2);
    EXPECT_EQ(at(5, 400), 12);
    EXPECT_EQ(census()[3], 167);
    BALLS[1].X = 200;
    DRAWBALL(1);

    // Frame 3: the drawn one leaves and is erased.
    ERASEBALL(1);
    EXPECT_EQ(census()[3], 167) << "only the section at x 200 is left";
    EXPECT_EQ(at(100, 400), 0);
    EXPECT_EQ(at(200, 400), 3);
}

TEST_F(SlugDrawing, EveryEraseDrawsTwoNumbersTracesOrNot) {
    pc::Generator expected;
    expected.seed(42);
    QUEUELENGTH = 3;
    place(100, 100, 5);
    DRAWBALL(1);
    for (const bool trace : {false, true}) {
        TRACE = trace;
        for (int i = 0; i < 5; ++i) {
            ERASEBALL(1); // not full, full, and beyond
            DRAWBALL(1);
            expected.random(5);
            expected.random(5);
        }
    }
    EXPECT_EQ(demo.machine.generator().next(), expected.next());
}

TEST_F(SlugDrawing, TracesLeaveTheRimThatTheShorterEraserMisses) {
    // The eraser is one pixel short along x when the first number is 0 and
    // along y when the second is; the reference draws the same two ellipses.
    TRACE = true;
    QUEUELENGTH = 1;
    pc::Generator expected;
    expected.seed(42);
    int rims_x = 0;
    int rims_y = 0;
    for (int i = 0; i < 60; ++i) {
        const bool short_x = expected.random(5) == 0;
        const bool short_y = expected.random(5) == 0;
        rims_x += short_x;
        rims_y += short_y;

        test::TestMachine reference;
        SETMODE(0x0D);
        SETLINELENGTH(80);
        ELLIPSE(300, 300, 7, 6, 4, 1);
        ELLIPSE(300, 300, short_x ? 6 : 7, short_y ? 5 : 6, 0, 1);
        const pc::VideoMemory wanted = reference.machine.vga().memory();

        demo.machine.bind();
        SETMODE(0x0D);
        SETLINELENGTH(80);
        place(300, 300, 4);
        DRAWBALL(1);
        ERASEBALL(1);
        for (int y = 290; y <= 310; ++y) {
            for (int x = 290; x <= 310; ++x) {
                ASSERT_EQ(at(x, y), test::pixel(wanted, 80, x, y))
                    << "erase " << i << " at (" << x << ", " << y << ")";
            }
        }
        // The next erase needs a full trail again.
        BALLS[1].QUEUEHEAD = BALLS[1].QUEUETAIL = 1;
    }
    EXPECT_GT(rims_x, 0);
    EXPECT_GT(rims_y, 0);
}

TEST_F(SlugDrawing, OutOfRangeSizesStillReturn) {
    // Sizes of 0 and 1 with traces give semi-axes of -1 and 0 now and then;
    // such calls must return and draw nothing outside what they are given.
    TRACE = true;
    QUEUELENGTH = 1;
    for (const std::int16_t size : {0, 1, -1, 335, 1000, 32767, -32768}) {
        SIZEX = size;
        SIZEY = 1;
        X1 = static_cast<std::int16_t>(SIZEX + 2);
        place(static_cast<std::int16_t>(X1 < 9 ? 20 : X1), 400, 6);
        for (int i = 0; i < 20; ++i) {
            ERASEBALL(1);
            DRAWBALL(1);
        }
        EXPECT_EQ(BALLS[1].QUEUEHEAD, 1);
    }
}

} // namespace
