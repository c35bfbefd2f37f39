#include "host/window_scaler.h"

#include <cmath>
#include <cstring>

namespace host {

namespace {

std::uint32_t blend(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
    // Two channels at a time: red and blue, then alpha and green.
    const std::uint32_t rb =
        (((a & 0x00FF00FFu) * (256 - w) + (b & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
    const std::uint32_t ag =
        ((((a >> 8) & 0x00FF00FFu) * (256 - w) + ((b >> 8) & 0x00FF00FFu) * w)) & 0xFF00FF00u;
    return rb | ag;
}

void blend_rows(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t w, int n,
                std::uint32_t* out) {
    for (int i = 0; i < n; ++i) out[i] = blend(a[i], b[i], w);
}

} // namespace

ScaleAxis scale_axis(int source, int target) {
    ScaleAxis axis;
    if (source <= 0 || target <= 0) return axis;
    const int factor = target > source ? (target + source - 1) / source : 1;
    const int enlarged = source * factor;
    axis.first.resize(static_cast<std::size_t>(target));
    axis.second.resize(static_cast<std::size_t>(target));
    axis.weight.resize(static_cast<std::size_t>(target));
    for (int j = 0; j < target; ++j) {
        // The target pixel's centre on the enlarged picture, in texels.
        const double u = (j + 0.5) * enlarged / target - 0.5;
        int i0 = static_cast<int>(std::floor(u));
        double f = u - i0;
        if (i0 < 0) {
            i0 = 0;
            f = 0;
        }
        const int i1 = std::min(i0 + 1, enlarged - 1);
        const int a = std::min(i0, enlarged - 1) / factor;
        const int b = i1 / factor;
        const auto w = static_cast<std::uint16_t>(std::lround(f * 256));
        const std::size_t k = static_cast<std::size_t>(j);
        axis.first[k] = a;
        axis.second[k] = b;
        axis.weight[k] = (a == b || w == 0) ? 0 : (w >= 256 ? 0 : w);
        if (a != b && w >= 256) axis.first[k] = b;
    }
    return axis;
}

const std::uint32_t* PictureScaler::expanded(const std::uint8_t* pixels, Size frame,
                                             const ArgbPalette& colours, int row) {
    for (const Expanded& e : cache_)
        if (e.row == row) return e.pixels.data();
    Expanded& e = cache_[next_slot_];
    next_slot_ ^= 1;
    e.row = row;
    const std::uint8_t* src = pixels + static_cast<std::size_t>(row) * frame.w;
    const std::size_t width = e.pixels.size();
    for (std::size_t x = 0; x < width; ++x) {
        const std::uint32_t a = colours[src[across_.first[x]] & 15];
        e.pixels[x] = across_.weight[x] == 0
                          ? a
                          : blend(a, colours[src[across_.second[x]] & 15], across_.weight[x]);
    }
    return e.pixels.data();
}

void PictureScaler::scale(const std::uint8_t* pixels, Size frame, const ArgbPalette& colours,
                          Size target, std::uint32_t* out, int pitch) {
    if (frame.w <= 0 || frame.h <= 0 || target.w <= 0 || target.h <= 0) return;
    if (!(frame == frame_) || !(target == target_)) {
        frame_ = frame;
        target_ = target;
        across_ = scale_axis(frame.w, target.w);
        down_ = scale_axis(frame.h, target.h);
        for (Expanded& e : cache_) e.pixels.assign(static_cast<std::size_t>(target.w), 0);
    }
    // Each frame brings new pixels.
    for (Expanded& e : cache_) e.row = -1;
    const auto width = static_cast<std::size_t>(target.w);
    const std::uint32_t* previous = nullptr;
    for (int y = 0; y < target.h; ++y) {
        const std::size_t k = static_cast<std::size_t>(y);
        std::uint32_t* line = out + static_cast<std::ptrdiff_t>(y) * pitch;
        if (previous != nullptr && down_.first[k] == down_.first[k - 1] &&
            down_.second[k] == down_.second[k - 1] && down_.weight[k] == down_.weight[k - 1]) {
            std::memcpy(line, previous, width * sizeof *line);
        } else if (down_.weight[k] == 0) {
            std::memcpy(line, expanded(pixels, frame, colours, down_.first[k]),
                        width * sizeof *line);
        } else {
            const std::uint32_t* a = expanded(pixels, frame, colours, down_.first[k]);
            const std::uint32_t* b = expanded(pixels, frame, colours, down_.second[k]);
            blend_rows(a, b, down_.weight[k], target.w, line);
        }
        previous = line;
    }
}

void scale_picture(const std::uint8_t* pixels, Size frame, const ArgbPalette& colours, Size target,
                   std::uint32_t* out, int pitch) {
    PictureScaler scaler;
    scaler.scale(pixels, frame, colours, target, out, pitch);
}

} // namespace host
