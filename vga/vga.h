// The program's VGA routines: mode set, line width, panning, pixels, lines
// and ellipses, drawn straight into the four planes of video memory.
#pragma once

#include <cstdint>

// Bytes per scan line of the virtual screen in each plane.
extern std::int16_t BYTESPERLINE;

void SETMODE(std::int16_t MODE);
void SETLINELENGTH(std::int16_t BYTES);
void RETRACE();
void SETVIEWPOSITION(std::int16_t X, std::int16_t Y);

void PSET(std::int16_t X, std::int16_t Y, std::int16_t COLOR);
void LINE(std::int16_t X1, std::int16_t Y1, std::int16_t X2, std::int16_t Y2, std::uint8_t COLOR);
void HLIN(std::int16_t X1, std::int16_t Y1, std::int16_t X2, std::int16_t COLOR);
void VLIN(std::int16_t X1, std::int16_t Y1, std::int16_t Y2, std::int16_t COLOR);
// The pixel's byte offset in segment A000h and the shift count 7 - (X and 7)
// of its bit.
void PIXELADDR(std::int16_t X, std::int16_t Y, std::uint16_t& OFFSET, std::uint8_t& SHIFT);

void ELLIPSE(std::int16_t X, std::int16_t Y, std::uint16_t XRADIUS, std::uint16_t YRADIUS,
             std::uint16_t COLOR, std::uint16_t FILL);
