// The video BIOS: register sets of the modes the machine supports.
#pragma once

#include "pc/vga_adapter.h"

#include <cstdint>

namespace pc {

// Loads the register set of `mode` (bit 7 masked off) into the adapter
// through its ports, as the BIOS does. False for a mode the BIOS lacks; the
// adapter is then untouched. Clears video memory unless bit 7 of `mode` is set.
bool bios_load_mode(VgaAdapter& vga, std::uint8_t mode);
bool bios_supports_mode(std::uint8_t mode);

} // namespace pc
