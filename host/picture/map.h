// The map of the virtual screen: all of video memory that the program's
// widened line lays out, drawn as the CRT controller would if it showed
// every line, with the pieces of it that the visible window covers.
#pragma once

#include "host/picture/picture_layout.h"
#include "host/pixels/frame_pixels.h"
#include "pc/frame.h"
#include "pc/video_memory.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace host {

// The virtual screen at `bytes_per_line`, as the adapter lays it out (see
// pc::virtual_screen_at). `program_screen` is the
// program's own idea of it, taken when it has that width (its height no more
// than the plane holds); otherwise every whole line of the plane is shown.
Size virtual_screen_size(int bytes_per_line, std::optional<Size> program_screen);

// Renders `screen` (laid out at `bytes_per_line` from offset 0) into `out`,
// `pitch` pixels from one row to the next.
void render_virtual_screen(const pc::VideoMemory& memory, int bytes_per_line, Size screen,
                           const XrgbPalette& colours, std::uint32_t* out, int pitch);

// The visible window on the virtual screen, in virtual-screen pixels: the
// view starts at byte `start_address`, `pel_panning` pixels in, and runs on
// through memory line by line. Usually one rectangle; a view that runs past
// the right edge continues at the left edge one line lower, and one that runs
// past the end of the plane continues at its start, so it can come in
// several pieces. Parts below the virtual screen are left out.
std::vector<PixelRect> view_pieces(std::uint16_t start_address, int pel_panning, int bytes_per_line,
                                   Size view, Size screen);

} // namespace host
