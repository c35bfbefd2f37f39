// Planar video memory to pixels: the attribute index (0 to 15) of each pixel
// of a run of offsets, as the attribute controller receives them from the
// four planes.
#pragma once

#include <cstdint>

namespace pc {

// Pixels `first` to `first + count - 1` of the run of cells starting at
// `cells` (each cell is eight pixels, the leftmost from bit 7 of its plane
// bytes), one attribute index per byte at `out`. The cells must cover every
// pixel asked for.
void planar_to_indices(const std::uint32_t* cells, int first, int count, std::uint8_t* out);

} // namespace pc
