#include "host/terminal/sixel_encoder.h"

#include <array>
#include <sixel.h>
#include <stdexcept>

namespace host {

SixelEncoder::SixelEncoder(const CellPixels& reported_cell) : PixelEncoder(reported_cell, true) {
    if (SIXEL_FAILED(sixel_output_new(&output_, collect, this, nullptr)) ||
        SIXEL_FAILED(sixel_dither_new(&dither_, 16, nullptr))) {
        if (output_ != nullptr) sixel_output_unref(output_);
        throw std::runtime_error("libsixel could not be set up");
    }
    // ESC P ... ESC \ rather than the 8-bit DCS and ST: UTF-8 terminals take
    // only the 7-bit forms.
    sixel_output_set_8bit_availability(output_, 0);
    sixel_output_set_encode_policy(output_, SIXEL_ENCODEPOLICY_FAST);
    sixel_dither_set_pixelformat(dither_, SIXEL_PIXELFORMAT_PAL8);
    // All sixteen registers, in the frame's order, every frame.
    sixel_dither_set_optimize_palette(dither_, 1);
}

SixelEncoder::~SixelEncoder() {
    sixel_dither_unref(dither_);
    sixel_output_unref(output_);
}

int SixelEncoder::collect(char* data, int size, void* self) {
    static_cast<SixelEncoder*>(self)->target_->append(data, static_cast<std::size_t>(size));
    return size;
}

void SixelEncoder::encode_image(const std::vector<std::uint8_t>& pixels, int width, int height,
                                const pc::Palette16& palette, std::string& out) {
    std::array<unsigned char, 16 * 3> rgb{};
    for (std::size_t i = 0; i < palette.size(); ++i) {
        rgb[3 * i] = palette[i].r;
        rgb[3 * i + 1] = palette[i].g;
        rgb[3 * i + 2] = palette[i].b;
    }
    sixel_dither_set_palette(dither_, rgb.data());
    scratch_ = pixels;
    target_ = &out;
    const SIXELSTATUS status = sixel_encode(scratch_.data(), width, height, 0, dither_, output_);
    target_ = nullptr;
    if (SIXEL_FAILED(status)) throw std::runtime_error("libsixel could not encode a frame");
}

} // namespace host
