// What pc/pc.h needs of the bound machine to complete the program's
// commonest accesses inline: its VGA core, while nothing stands in the way.
// Everything else takes the general way, out of line.
#pragma once

#include <cstdint>

namespace pc {

class VgaCore;

namespace access {

// The bound machine's VGA core (set by pc::Machine::bind), or null.
inline VgaCore* bound_core = nullptr;
// The same core while accesses may be completed inline on it, otherwise
// null: while no machine is bound, while its trace records and while its
// adapter counts status reads in a row. The core keeps it up to date.
inline VgaCore* inline_core = nullptr;

// The general ways (pc/pc.cpp): every port and segment, through the bound
// machine, recorded in its trace when that is on.
[[gnu::cold]] void general_out(std::uint16_t port, std::uint8_t value);
[[gnu::cold]] void general_out_word(std::uint16_t port, std::uint16_t value);
[[gnu::cold]] std::uint8_t general_peek(std::uint16_t segment, std::uint16_t offset);
[[gnu::cold]] void general_poke(std::uint16_t segment, std::uint16_t offset, std::uint8_t value);

} // namespace access
} // namespace pc
