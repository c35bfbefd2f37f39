// A scanned-out frame as 32-bit pixels for the host: each attribute index
// through the frame's palette to 0xFFRRGGBB, the layout SDL calls ARGB8888
// (and XRGB8888, the top byte unused).
#pragma once

#include "pc/frame.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace host {

using XrgbPalette = std::array<std::uint32_t, 16>;

XrgbPalette xrgb_palette(const pc::Palette16& palette);

// `count` attribute indices to 32-bit pixels; only the low four bits of each
// index count, as the palette has sixteen entries.
void indices_to_xrgb(const std::uint8_t* indices, std::size_t count, const XrgbPalette& palette,
                     std::uint32_t* out);

// Pixels `first` to `first + count - 1` of a run of video-memory cells (as
// planar_to_indices takes them) straight to 32-bit pixels: for pictures of
// video memory other than the frame, such as a map of the virtual screen.
void planar_to_xrgb(const std::uint32_t* cells, int first, int count, const XrgbPalette& palette,
                    std::uint32_t* out);

// The whole frame, `width` x `height` pixels, its rows `pitch` pixels apart
// in `out` (by default `width`, one row right after the other).
void frame_to_xrgb(const pc::Frame& frame, std::uint32_t* out);
void frame_to_xrgb(const pc::Frame& frame, std::uint32_t* out, std::ptrdiff_t pitch);

} // namespace host
