// A test fixture that starts every test from the program's start-up state.
#pragma once

#include "PROGRAMS/demo.h"
#include "PROGRAMS/program.h"

#include <gtest/gtest.h>

namespace test {

class ProgramState : public ::testing::Test {
protected:
    void SetUp() override { RESETPROGRAMSTATE(); }
    void TearDown() override { RESETPROGRAMSTATE(); }

    // Slug I at (X, Y) crawling in DIRECTION, with an empty trail.
    static void place(std::int16_t I, std::int16_t X, std::int16_t Y, std::uint8_t DIRECTION) {
        BALLS[I].X = X;
        BALLS[I].Y = Y;
        BALLS[I].DIRECTION = DIRECTION;
        BALLS[I].QUEUEHEAD = 1;
        BALLS[I].QUEUETAIL = 1;
    }

    // The arena of a 640 x 800 virtual screen for the current SIZEX, SIZEY.
    static void arena_0d() {
        X1 = static_cast<std::int16_t>(SIZEX + 2);
        Y1 = static_cast<std::int16_t>(SIZEY + 2);
        X2 = 638;
        Y2 = 798;
    }
};

} // namespace test
