// Sixel images of palette pictures, encoded by libsixel.
#pragma once

#include "pc/frame.h"

#include <cstdint>
#include <string>
#include <vector>

struct sixel_output;
struct sixel_dither;

namespace host {

class SixelEncoder {
public:
    SixelEncoder();
    ~SixelEncoder();
    SixelEncoder(const SixelEncoder&) = delete;
    SixelEncoder& operator=(const SixelEncoder&) = delete;

    // Appends the DCS sequence of a `width` × `height` picture of palette
    // indices 0 to 15, in the sixteen colours of `palette`.
    void encode(const std::vector<std::uint8_t>& pixels, int width, int height,
                const pc::Palette16& palette, std::string& out);

private:
    static int collect(char* data, int size, void* self);

    sixel_output* output_ = nullptr;
    sixel_dither* dither_ = nullptr;
    std::string* target_ = nullptr;
    std::vector<std::uint8_t> scratch_; // libsixel takes its input as mutable
};

} // namespace host
