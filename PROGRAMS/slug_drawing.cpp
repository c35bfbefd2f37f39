// Drawing and erasing slug sections. Both use the same clip test, so a
// position that was never drawn is never erased either.
#include "PROGRAMS/demo.h"
#include "PROGRAMS/slugs.h"
#include "pc/pc.h"
#include "vga/vga.h"

#include <algorithm>
#include <cstdint>

bool INARENA(std::int16_t X, std::int16_t Y) {
    // Position plus size is formed in 32 bits: near the ends of the 16-bit
    // range it must not wrap round into the arena.
    return X >= X1 && Y >= Y1 && std::int32_t{X} + SIZEX <= X2 && std::int32_t{Y} + SIZEY <= Y2;
}

void DRAWBALL(std::int16_t I) {
    const std::int16_t X = BALLS[I].X;
    const std::int16_t Y = BALLS[I].Y;
    if (INARENA(X, Y)) {
        ELLIPSE(X, Y, static_cast<std::uint16_t>(SIZEX), static_cast<std::uint16_t>(SIZEY),
                BALLS[I].COLOR, 1);
    }
    // The position takes its slot in the trail whether or not it was drawn.
    ADDQUEUE(I, X, Y);
}

namespace {

std::uint16_t ERASERAXIS(std::int16_t SIZE, std::int16_t SMALL) {
    const std::int32_t AXIS = std::max<std::int32_t>(SIZE - SMALL, -1);
    return static_cast<std::uint16_t>(static_cast<std::int16_t>(AXIS));
}

} // namespace

void ERASEBALL(std::int16_t I) {
    // Both numbers are drawn on every call, traces or not, so the random
    // sequence of a run does not depend on the setting.
    const std::uint16_t DRAWX = pc::random(5);
    const std::int16_t SMALLX = (DRAWX == 0 && TRACE) ? 1 : 0;
    const std::uint16_t DRAWY = pc::random(5);
    const std::int16_t SMALLY = (DRAWY == 0 && TRACE) ? 1 : 0;

    std::int16_t X = 0;
    std::int16_t Y = 0;
    if (TAKEFROMQUEUE(I, X, Y) && INARENA(X, Y)) {
        // The shortened semi-axis is formed without wrapping: a size of
        // -32768 shortened by one stays negative (nothing to erase) instead
        // of turning into the largest ellipse there is.
        ELLIPSE(X, Y, ERASERAXIS(SIZEX, SMALLX), ERASERAXIS(SIZEY, SMALLY), 0, 1);
    }
}
