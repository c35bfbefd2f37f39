// Axis-aligned ellipses, outlined with PSET or filled with horizontal spans
// drawn by LINE, in integer arithmetic only.
//
// The ellipse is drawn in two passes that each mirror one step into all four
// quadrants. The first pass starts at the ends of the vertical axis and steps
// along x over the flat part of the curve; the second starts at the ends of
// the horizontal axis and steps along y over the steep part. Each pass stops
// one step beyond the point where the curve turns through 45 degrees, so the
// two meet and overlap near the diagonals.
//
// Semi-axes from 1 to ELLIPSEMAXRADIUS are drawn as the passes give them.
// Others: a semi-axis that is negative as a 16-bit number draws nothing, one
// of 0 draws the line the ellipse degenerates to, and a larger one is drawn
// at ELLIPSEMAXRADIUS, the largest for which the 32-bit decision values stay
// exact.
#include "vga/ellipse.h"

#include "vga/vga.h"

#include <algorithm>
#include <cstdint>

namespace {

// The arguments of the ELLIPSE call in progress. The passes read the centre
// from them, and the colour and the form at every step.
struct ELLIPSEARGS {
    std::int16_t X;
    std::int16_t Y;
    std::uint16_t COLOR;
    std::uint16_t FILL;
};

std::int16_t ADD16(std::int16_t A, std::int16_t B) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(A + B));
}

std::int16_t SUB16(std::int16_t A, std::int16_t B) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(A - B));
}

// 32-bit two's-complement addition.
std::int32_t ADD32(std::int32_t A, std::int32_t B) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(A) + static_cast<std::uint32_t>(B));
}

// The working values of a pass. Each pass sets every one of them before it
// reads it; only the pass flag outlives a call, and ELLIPSE clears it first.
std::int32_t DSTART;    // the pass's initial decision value d
std::uint32_t RSQR;     // R^2; 4R^2 once the start values are formed
std::uint32_t SSQR;     // S^2
std::int32_t EGAIN;     // E: what d gains on a v step
std::uint16_t ULAST;    // U: the last u of the pass
std::int16_t XCENTRE;   // the centre
std::int16_t YCENTRE;   //
std::int16_t V;         // offset along the axis that is not stepped
std::uint8_t PASSSTATE; // bit 0 set during the second pass

constexpr std::uint8_t SECONDPASS = 0x01;

void PLOTPOINT(std::int16_t X, std::int16_t Y, std::uint16_t COLOR) {
    PSET(X, Y, static_cast<std::int16_t>(COLOR));
}

// The span from X to X + 2 * HALFWIDTH on row Y. A negative half-width (the
// curled-back ends of very flat ellipses) gives the same span from the right.
void HSPAN(std::int16_t X, std::int16_t Y, std::int16_t HALFWIDTH, std::uint16_t COLOR) {
    LINE(X, Y, ADD16(X, static_cast<std::int16_t>(static_cast<std::uint16_t>(2 * HALFWIDTH))), Y,
         static_cast<std::uint8_t>(COLOR));
}

void ELLIPSECORE(const ELLIPSEARGS& ARGS, std::uint16_t R, std::uint16_t S) {
    ULAST = static_cast<std::uint16_t>(ROOTSEARCH(ELLIPSEQUOTIENT(R, S)) + 1);

    // d := R^2 - 2R^2 S, E := -4R^2 (S - 1), F := 2S^2: exact for every pair
    // of semi-axes that ELLIPSE passes, stored as 32-bit two's complement.
    RSQR = std::uint32_t{R} * R;
    SSQR = std::uint32_t{S} * S;
    const std::int64_t R2 = RSQR;
    DSTART = static_cast<std::int32_t>(R2 - 2 * R2 * S);
    EGAIN = static_cast<std::int32_t>(-4 * R2 * (std::int64_t{S} - 1));
    std::int32_t F = static_cast<std::int32_t>(2 * std::int64_t{SSQR});
    RSQR = 4 * RSQR;
    const auto RSQR4 = static_cast<std::int32_t>(RSQR);
    const auto SSQR4 = static_cast<std::int32_t>(4 * SSQR);

    // d is 2(S^2 u^2 + R^2 (v - 1/2)^2 - R^2 S^2) + R^2 / 2 at the test, so
    // d >= 0 when (u, v - 1/2) lies on or outside the curve: v steps first.
    std::int32_t d = DSTART;
    std::uint16_t u = 0;
    for (;;) {
        const auto C = static_cast<std::uint16_t>(ARGS.COLOR & 0xFF);
        const auto U16 = static_cast<std::int16_t>(u);
        const bool SECOND = (PASSSTATE & SECONDPASS) != 0;
        const std::int16_t OX = SECOND ? V : U16;
        const std::int16_t OY = SECOND ? U16 : V;
        if ((ARGS.FILL & 0xFF) == 0) {
            PLOTPOINT(ADD16(XCENTRE, OX), ADD16(YCENTRE, OY), C);
            PLOTPOINT(SUB16(XCENTRE, OX), ADD16(YCENTRE, OY), C);
            PLOTPOINT(SUB16(XCENTRE, OX), SUB16(YCENTRE, OY), C);
            PLOTPOINT(ADD16(XCENTRE, OX), SUB16(YCENTRE, OY), C);
        } else {
            HSPAN(SUB16(XCENTRE, OX), ADD16(YCENTRE, OY), OX, C);
            HSPAN(SUB16(XCENTRE, OX), SUB16(YCENTRE, OY), OX, C);
        }

        if (u == ULAST) return;
        if (d >= 0) {
            d = ADD32(d, EGAIN);
            V = SUB16(V, 1);
            EGAIN = ADD32(EGAIN, RSQR4);
        }
        d = ADD32(d, F);
        u = static_cast<std::uint16_t>(u + 1);
        F = ADD32(F, SSQR4);
    }
}

// One pass from the end of the axis of S, u from 0 (the loop's own start).
void ELLIPSEPASS(const ELLIPSEARGS& ARGS, std::uint16_t R, std::uint16_t S) {
    XCENTRE = ARGS.X;
    YCENTRE = ARGS.Y;
    V = static_cast<std::int16_t>(S);
    ELLIPSECORE(ARGS, R, S);
}

} // namespace

std::uint32_t ELLIPSEQUOTIENT(std::uint16_t R, std::uint16_t S) {
    const std::uint32_t R2 = std::uint32_t{R} * R;
    const std::uint32_t D = R2 + std::uint32_t{S} * S;
    // R^4 as the square of R^2, a 48-bit number; the whole rest is compared
    // with D, so a rest above 32 bits is never taken for a small one.
    std::uint64_t REST = (std::uint64_t{R2} * R2) & 0xFFFF'FFFF'FFFFu;
    std::uint32_t Q = 0;
    while (REST >= D) {
        REST -= D;
        ++Q;
    }
    if (2 * REST >= D) ++Q;
    return Q;
}

std::uint16_t ROOTSEARCH(std::uint32_t Q) {
    std::uint16_t s = 512;
    std::uint16_t step = 512;
    for (;;) {
        step = static_cast<std::uint16_t>(step / 2);
        const std::uint32_t SQUARE = std::uint32_t{s} * s;
        if (SQUARE < Q) {
            if (Q <= SQUARE + s) return s;
            s = static_cast<std::uint16_t>(s + step);
        } else {
            if (SQUARE - s <= Q) return s;
            s = static_cast<std::uint16_t>(s - step);
        }
        // With the step used up the candidate can no longer move: Q lies
        // beyond the search's reach, and the last candidate is kept.
        if (step == 0) return s;
    }
}

void ELLIPSE(std::int16_t X, std::int16_t Y, std::uint16_t XRADIUS, std::uint16_t YRADIUS,
             std::uint16_t COLOR, std::uint16_t FILL) {
    // A semi-axis below 0 leaves no ellipse: an eraser shortened from 0 must
    // not paint over more than the section it erases.
    if (static_cast<std::int16_t>(XRADIUS) < 0 || static_cast<std::int16_t>(YRADIUS) < 0) return;
    XRADIUS = std::min(XRADIUS, ELLIPSEMAXRADIUS);
    YRADIUS = std::min(YRADIUS, ELLIPSEMAXRADIUS);
    if (XRADIUS == 0 || YRADIUS == 0) {
        // The passes need both semi-axes (each uses S - 1, and R^2 + S^2 must
        // not be 0). A flat ellipse is the line between its ends, in either
        // form: a span, a column, or the centre alone.
        const auto XR = static_cast<std::int16_t>(XRADIUS);
        const auto YR = static_cast<std::int16_t>(YRADIUS);
        LINE(SUB16(X, XR), SUB16(Y, YR), ADD16(X, XR), ADD16(Y, YR),
             static_cast<std::uint8_t>(COLOR));
        return;
    }

    const ELLIPSEARGS ARGS{X, Y, COLOR, FILL};
    PASSSTATE = static_cast<std::uint8_t>(PASSSTATE & ~SECONDPASS);
    ELLIPSEPASS(ARGS, XRADIUS, YRADIUS);
    PASSSTATE = static_cast<std::uint8_t>(PASSSTATE | SECONDPASS);
    ELLIPSEPASS(ARGS, YRADIUS, XRADIUS);
}
