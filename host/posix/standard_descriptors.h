// Standard descriptors that the program was started without.
#pragma once

namespace host {

// Each of descriptors 0, 1 and 2 that is closed is taken by /dev/null opened
// the other way round (0 for writing, 1 and 2 for reading). The program's own
// files (the window's event descriptor, a dump) then never get those numbers,
// and the descriptor still behaves as a closed one would where it matters:
// reading 0 or writing 1 or 2 fails with EBADF.
void hold_closed_standard_descriptors();

} // namespace host
