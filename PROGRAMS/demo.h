// The demo state: the settings of the dialogue, the geometry of the virtual
// screen, the arena bounds and the slug table, all global for the whole run.
// Integers are 16-bit signed unless their declaration says otherwise.
#pragma once

#include "vga/vga.h" // BYTESPERLINE, the line width the VGA routines draw with

#include <cassert>
#include <cstdint>
#include <string>

// --- Limits --------------------------------------------------------------------
inline constexpr std::int16_t MAXBALLS = 20;  // slug records in BALLS; the most slugs
inline constexpr std::int16_t QUEUESIZE = 40; // slots in each trail; the most sections

// --- Direction codes (DIRECTION) ----------------------------------------------------
inline constexpr std::uint8_t NORTH = 0;
inline constexpr std::uint8_t SOUTH = 1;
inline constexpr std::uint8_t EAST = 2;
inline constexpr std::uint8_t WEST = 3;
inline constexpr std::uint8_t NE = 4;
inline constexpr std::uint8_t SE = 5;
inline constexpr std::uint8_t NW = 6;
inline constexpr std::uint8_t SW = 7;

// --- Contact codes (COLLISION): where the bound or the other slug lies ----------------
inline constexpr std::uint8_t TOP = 0;
inline constexpr std::uint8_t BOTTOM = 1;
inline constexpr std::uint8_t LEFT = 2;
inline constexpr std::uint8_t RIGHT = 3;
inline constexpr std::uint8_t NOTHING = 4;
inline constexpr std::uint8_t TL = 5;
inline constexpr std::uint8_t TR = 6;
inline constexpr std::uint8_t BL = 7;
inline constexpr std::uint8_t BR = 8;

// An array indexed from 1 to N, as the slug table and the trails are.
template <typename T, int N> struct ONEBASED {
    T ITEMS[N];

    T& operator[](int I) {
        assert(I >= 1 && I <= N);
        return ITEMS[I - 1];
    }
    const T& operator[](int I) const {
        assert(I >= 1 && I <= N);
        return ITEMS[I - 1];
    }
};

// One position on the virtual screen.
struct XYREC {
    std::int16_t X;
    std::int16_t Y;
};

// One slug: its trail, where it is, how it looks and where it crawls.
struct BALLREC {
    ONEBASED<XYREC, QUEUESIZE> QUEUE; // positions at which the slug was drawn, a ring
    std::int16_t QUEUEHEAD;           // slot the next position goes to
    std::int16_t QUEUETAIL;           // slot of the oldest position
    std::int16_t X;                   // centre of the slug's ellipse
    std::int16_t Y;
    std::uint8_t COLOR;     // palette index 1 to 15
    std::uint8_t DIRECTION; // NORTH .. SW
    std::uint8_t COLLISION; // TOP .. BR, found afresh every frame
};

using BALLRECARRAY = ONEBASED<BALLREC, MAXBALLS>;

// --- Geometry of the chosen mode --------------------------------------------------------
extern std::int16_t XMAX, YMAX;   // largest x and y of the virtual screen
extern std::int16_t XSIZE, YSIZE; // XMAX + 1, YMAX + 1
extern std::int16_t SCRNX, SCRNY; // the visible window

// --- Settings of the dialogue -------------------------------------------------------------
extern std::int16_t SIZEX, SIZEY; // semi-axes of every slug's ellipse
extern std::int16_t STEP;         // pixels per move along each axis of a direction
extern bool TRACE;                // erase incompletely now and then
extern std::int16_t BALLPTR;      // slugs in use, 0 to MAXBALLS
extern std::int16_t QUEUELENGTH;  // sections per slug, 0 to QUEUESIZE; 0 acts as 1
extern std::int16_t SCREENMODE;   // BIOS mode of the demo: 0Dh, 10h or 12h

// --- Arena bounds, set once before the first draw ------------------------------------------
extern std::int16_t X1, Y1, X2, Y2;

// --- The slug table -------------------------------------------------------------------------
extern BALLRECARRAY BALLS;

// --- Dialogue -------------------------------------------------------------------------------
extern char CH; // the traces key; later the key that ended the demo
extern std::string STEPS, SIZEXS, SIZEYS, SECTIONS, SLUGS, MODES; // the raw answers
extern std::int16_t CODE; // error position of the last conversion

// A 16-bit result of integer arithmetic done wider: the low 16 bits as a
// signed number, which is how the program's 16-bit registers wrap.
inline std::int16_t WRAP16(std::int32_t VALUE) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(VALUE));
}
