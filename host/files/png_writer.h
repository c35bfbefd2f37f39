// Palette PNG images of emulated frames.
#pragma once

#include "pc/frame.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace host {

// The frame as a 4-bit palette PNG, one image pixel per frame pixel, with the
// frame's sixteen colours as the palette. Nothing (and `error` set) when
// libpng fails.
std::optional<std::vector<unsigned char>> encode_png(const pc::Frame& frame, std::string& error);

// Writes `argb` (width x height pixels, ARGB8888, rows `width` apart) as an
// RGB PNG. False, with `error` set, when it cannot.
bool write_rgb_png(const std::string& path, const std::vector<std::uint32_t>& argb, int width,
                   int height, std::string& error);

} // namespace host
