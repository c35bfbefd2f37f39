#include "PROGRAMS/slugs.h"
#include "program_state.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using test::ProgramState;
using TrailQueue = ProgramState;

// The calling order of the demo: one add at the first draw, then every frame
// one take (the erase) before one add (the draw). Position p is (p, -p).
void run_lifecycle(std::int16_t length, int frames) {
    QUEUELENGTH = length;
    const std::int16_t n = std::max<std::int16_t>(length, 1);
    BALLS[1].QUEUEHEAD = 1;
    BALLS[1].QUEUETAIL = 1;
    ADDQUEUE(1, 0, 0);
    for (int frame = 1; frame <= frames; ++frame) {
        SCOPED_TRACE(testing::Message() << "QUEUELENGTH " << length << ", frame " << frame);
        std::int16_t px = 777;
        std::int16_t py = 777;
        const bool taken = TAKEFROMQUEUE(1, px, py);
        if (frame < n) {
            // Filling: nothing to erase, and the outputs stay untouched.
            EXPECT_FALSE(taken);
            EXPECT_EQ(px, 777);
            EXPECT_EQ(py, 777);
        } else {
            // Steady state: the position drawn n frames ago leaves.
            ASSERT_TRUE(taken);
            EXPECT_EQ(px, frame - n);
            EXPECT_EQ(py, -(frame - n));
        }
        ADDQUEUE(1, static_cast<std::int16_t>(frame), static_cast<std::int16_t>(-frame));
        EXPECT_GE(BALLS[1].QUEUEHEAD, 1);
        EXPECT_LE(BALLS[1].QUEUEHEAD, n);
        EXPECT_GE(BALLS[1].QUEUETAIL, 1);
        EXPECT_LE(BALLS[1].QUEUETAIL, n);
        // The trail holds min(frame + 1, n) positions; full reads as head = tail.
        const int held = (BALLS[1].QUEUEHEAD - BALLS[1].QUEUETAIL + n) % n;
        EXPECT_EQ(held == 0 ? n : held, std::min(frame + 1, int{n}));
    }
}

TEST_F(TrailQueue, LifecycleForEveryKindOfLength) {
    for (const std::int16_t length : {0, 1, 2, 40}) {
        RESETPROGRAMSTATE();
        run_lifecycle(length, 130);
    }
}

TEST_F(TrailQueue, LengthFortyUsesEverySlotInTurn) {
    QUEUELENGTH = 40;
    BALLS[1].QUEUEHEAD = 1;
    BALLS[1].QUEUETAIL = 1;
    for (std::int16_t p = 1; p <= 40; ++p) {
        EXPECT_EQ(BALLS[1].QUEUEHEAD, p);
        ADDQUEUE(1, p, p);
    }
    EXPECT_EQ(BALLS[1].QUEUEHEAD, 1);
    for (std::int16_t slot = 1; slot <= 40; ++slot) {
        EXPECT_EQ(BALLS[1].QUEUE[slot].X, slot);
    }
}

TEST_F(TrailQueue, EqualIndexesReadAsFull) {
    // A fresh trail answers true: the calling order never asks it.
    QUEUELENGTH = 3;
    BALLS[1].QUEUEHEAD = 1;
    BALLS[1].QUEUETAIL = 1;
    BALLS[1].QUEUE[1] = XYREC{5, 6};
    std::int16_t px = 0;
    std::int16_t py = 0;
    EXPECT_TRUE(TAKEFROMQUEUE(1, px, py));
    EXPECT_EQ(px, 5);
    EXPECT_EQ(py, 6);
    // With n >= 2 a second take right after finds the ring not full.
    EXPECT_FALSE(TAKEFROMQUEUE(1, px, py));
    EXPECT_EQ(BALLS[1].QUEUETAIL, 2);

    // With n = 1 it gives the same position again.
    QUEUELENGTH = 1;
    BALLS[1].QUEUEHEAD = 1;
    BALLS[1].QUEUETAIL = 1;
    ADDQUEUE(1, 9, -9);
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(TAKEFROMQUEUE(1, px, py));
        EXPECT_EQ(px, 9);
        EXPECT_EQ(py, -9);
    }
}

TEST_F(TrailQueue, SlugsKeepTrailsOfTheirOwn) {
    QUEUELENGTH = 2;
    for (std::int16_t i = 1; i <= MAXBALLS; ++i) {
        BALLS[i].QUEUEHEAD = 1;
        BALLS[i].QUEUETAIL = 1;
        ADDQUEUE(i, i, static_cast<std::int16_t>(100 + i));
        ADDQUEUE(i, static_cast<std::int16_t>(-i), 0);
    }
    for (std::int16_t i = MAXBALLS; i >= 1; --i) {
        std::int16_t px = 0;
        std::int16_t py = 0;
        ASSERT_TRUE(TAKEFROMQUEUE(i, px, py));
        EXPECT_EQ(px, i);
        EXPECT_EQ(py, 100 + i);
    }
}

} // namespace
