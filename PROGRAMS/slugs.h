// The slug simulation: trail queues, drawing, erasing and stepping slugs,
// contacts and bounces. Slugs are named by their 1-based index into BALLS.
#pragma once

#include <cstdint>

// --- Trail queue -------------------------------------------------------------------
// Appends a position to slug I's trail.
void ADDQUEUE(std::int16_t I, std::int16_t PX, std::int16_t PY);
// When slug I's trail is full, removes its oldest position into PX, PY and
// returns true; otherwise returns false and changes nothing.
bool TAKEFROMQUEUE(std::int16_t I, std::int16_t& PX, std::int16_t& PY);

// --- Drawing, erasing, stepping -------------------------------------------------------
// The clip test shared by drawing and erasing: a section centred on (X, Y)
// lies in the arena X1, Y1, X2, Y2.
bool INARENA(std::int16_t X, std::int16_t Y);
// Draws slug I's head if it lies in the arena; records the position in any case.
void DRAWBALL(std::int16_t I);
// Erases slug I's oldest section once its trail is full; with TRACE now and
// then one pixel short.
void ERASEBALL(std::int16_t I);
// One step of slug I in its direction.
void MOVEBALL(std::int16_t I);

// --- Contacts and bounces ----------------------------------------------------------------
// The point (X, Y) lies in the closed box BX1, BY1 .. BX2, BY2. The box is taken
// in 32 bits because slug boxes are a position plus twice a size, which can
// pass the 16-bit range.
bool INB(std::int32_t BX1, std::int32_t BY1, std::int32_t BX2, std::int32_t BY2, std::int32_t X,
         std::int32_t Y);
// Where slug J touches a slug at (X, Y): a contact code, NOTHING if nowhere.
std::uint8_t FINDHIT(std::int16_t X, std::int16_t Y, std::int16_t J);
// Turns slug I's direction by its contact code.
void DETECTBOUNCE(std::int16_t I);
// One frame's contact pass: move, classify and bounce, move again.
void FINDCOLLISIONS();
