// The arithmetic of the ellipse passes, for tests: the rounded quotient that
// places a pass's 45-degree point and the root search that turns it into the
// pass's last step. ELLIPSE itself is declared in vga/vga.h.
#pragma once

#include <cstdint>

// The largest semi-axis for which every value of a pass stays within its
// width for every pair of semi-axes; ELLIPSE draws larger ones at this size.
inline constexpr std::uint16_t ELLIPSEMAXRADIUS = 334;

// R^4 / (R^2 + S^2), rounded half up, by repeated subtraction from the 48-bit
// dividend. R and S from 1 to ELLIPSEMAXRADIUS: the cost is Q rounds, and Q
// is at most R^2.
std::uint32_t ELLIPSEQUOTIENT(std::uint16_t R, std::uint16_t S);

// Binary search from 512 for the integer nearest to the root of Q (with the
// exceptions its probing order gives: 0 -> 1, k(k + 1) with k odd -> k + 1).
// Above 1023 * 1024 the step runs out first; the search then stops at 1023.
std::uint16_t ROOTSEARCH(std::uint32_t Q);
