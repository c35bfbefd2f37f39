// Frames as sixel images, encoded by libsixel.
#pragma once

#include "host/terminal/pixel_encoder.h"
#include "pc/frame.h"

#include <cstdint>
#include <string>
#include <vector>

struct sixel_output;
struct sixel_dither;

namespace host {

class SixelEncoder final : public PixelEncoder {
public:
    // A sixel image that reaches the last row scrolls the screen: that row
    // stays free.
    explicit SixelEncoder(const CellPixels& reported_cell = {});
    ~SixelEncoder() override;
    SixelEncoder(const SixelEncoder&) = delete;
    SixelEncoder& operator=(const SixelEncoder&) = delete;

    // The DCS sequence of the picture, every colour register defined.
    void encode_image(const std::vector<std::uint8_t>& pixels, int width, int height,
                      const pc::Palette16& palette, std::string& out) override;

private:
    static int collect(char* data, int size, void* self);

    sixel_output* output_ = nullptr;
    sixel_dither* dither_ = nullptr;
    std::string* target_ = nullptr;
    std::vector<std::uint8_t> scratch_; // libsixel takes its input as mutable
};

} // namespace host
