#include "host/window_scaler.h"

#include "pc/frame_pixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    int i = 0;
#if defined(__SSE2__)
    // Four pixels at a time, each byte widened to 16 bits: a * (256 - w) +
    // b * w is at most 255 * 256, so it fits, and its high byte is what
    // blend() gives.
    const __m128i wa = _mm_set1_epi16(static_cast<short>(256 - w));
    const __m128i wb = _mm_set1_epi16(static_cast<short>(w));
    const __m128i zero = _mm_setzero_si128();
    for (; i + 4 <= n; i += 4) {
        const __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        const __m128i low =
            _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(pa, zero), wa),
                                         _mm_mullo_epi16(_mm_unpacklo_epi8(pb, zero), wb)),
                           8);
        const __m128i high =
            _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(pa, zero), wa),
                                         _mm_mullo_epi16(_mm_unpackhi_epi8(pb, zero), wb)),
                           8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(low, high));
    }
#endif
    for (; i < n; ++i) out[i] = blend(a[i], b[i], w);
}

// A line of the picture copied to the window's pixels. Those are not read
// again here, only by the display server: where the processor can, the
// line bypasses the cache, which saves fetching the old line first.
void copy_line(std::uint32_t* out, const std::uint32_t* in, std::size_t n) {
    std::size_t i = 0;
#if defined(__SSE2__)
    if (reinterpret_cast<std::uintptr_t>(out) % 16 == 0) {
        for (; i + 4 <= n; i += 4)
            _mm_stream_si128(reinterpret_cast<__m128i*>(out + i),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)));
    }
#endif
    std::memcpy(out + i, in + i, (n - i) * sizeof *out);
}

// The streamed lines are in memory before anyone else reads them.
void lines_done() {
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

// Each of `n` pixels `K` times over.
template <int K> void repeat_pixels(const std::uint32_t* in, int n, std::uint32_t* out) {
    int i = 0;
#if defined(__SSE2__)
    // Four copies of the pixel per store: a store that runs on into the next
    // pixel's place is written over by that pixel's own, and the stores stop
    // before the end of the row.
    constexpr int STORES = (K + 3) / 4;
    if constexpr (K == 2) {
        // Four pixels in, each paired with itself.
        for (; i + 4 <= n; i += 4) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm_unpacklo_epi32(v, v));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i + 4), _mm_unpackhi_epi32(v, v));
        }
    }
    for (; K * i + 4 * STORES <= K * n; ++i) {
        const __m128i v = _mm_set1_epi32(static_cast<int>(in[i]));
        for (int s = 0; s < STORES; ++s)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + K * i + 4 * s), v);
    }
#endif
    for (; i < n; ++i) {
        const std::uint32_t v = in[i];
        for (int k = 0; k < K; ++k) out[K * i + k] = v;
    }
}

void repeat_pixels(const std::uint32_t* in, int n, int times, std::uint32_t* out) {
    switch (times) {
    case 1:
        std::memcpy(out, in, static_cast<std::size_t>(n) * sizeof *out);
        return;
    case 2:
        repeat_pixels<2>(in, n, out);
        return;
    case 3:
        repeat_pixels<3>(in, n, out);
        return;
    case 4:
        repeat_pixels<4>(in, n, out);
        return;
    case 5:
        repeat_pixels<5>(in, n, out);
        return;
    case 6:
        repeat_pixels<6>(in, n, out);
        return;
    default:
        for (int i = 0; i < n; ++i)
            std::fill_n(out + static_cast<std::ptrdiff_t>(i) * times, times, in[i]);
    }
}

// The whole factor by which `axis` repeats each of `source` pixels, or 0
// where it blends some or repeats them unevenly.
int repeat_factor(const ScaleAxis& axis, int source) {
    const auto target = static_cast<int>(axis.first.size());
    if (source <= 0 || target % source != 0) return 0;
    const int factor = target / source;
    for (int j = 0; j < target; ++j) {
        const auto k = static_cast<std::size_t>(j);
        if (axis.weight[k] != 0 || axis.first[k] != j / factor) return 0;
    }
    return factor;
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

const PictureScaler::Expanded& PictureScaler::expanded(const std::uint8_t* pixels, Size frame,
                                                       const ArgbPalette& colours, int row) {
    for (const Expanded& e : cache_)
        if (e.row == row) return e;
    Expanded& e = cache_[next_slot_];
    next_slot_ ^= 1;
    e.row = row;
    // The row in 32-bit colour first (a table look-up many pixels at a
    // time), then widened to the target.
    const std::uint8_t* src = pixels + static_cast<std::size_t>(row) * frame.w;
    const std::uint32_t* line = e.source.data();
    pc::indices_to_xrgb(src, static_cast<std::size_t>(frame.w), colours, e.source.data());
    if (repeat_ > 0) {
        repeat_pixels(line, frame.w, repeat_, e.pixels.data());
        return e;
    }
    const std::size_t width = e.pixels.size();
    for (std::size_t x = 0; x < width; ++x) {
        const std::uint32_t a = line[across_.first[x]];
        e.pixels[x] =
            across_.weight[x] == 0 ? a : blend(a, line[across_.second[x]], across_.weight[x]);
    }
    return e;
}

void PictureScaler::blended(const Expanded& a, const Expanded& b, std::uint32_t weight,
                            std::uint32_t* line) {
    if (repeat_ > 0) {
        // Blending before widening gives the same pixels, a repeat_-th of the work.
        blend_rows(a.source.data(), b.source.data(), weight, frame_.w, blend_row_.data());
        repeat_pixels(blend_row_.data(), frame_.w, repeat_, line);
    } else {
        blend_rows(a.pixels.data(), b.pixels.data(), weight, target_.w, line);
    }
}

template <typename Wanted>
std::vector<PictureScaler::Lines>
PictureScaler::scale_lines(const std::uint8_t* pixels, Size frame, const ArgbPalette& colours,
                           Size target, std::uint32_t* out, int pitch, Wanted wanted) {
    std::vector<Lines> written;
    if (frame.w <= 0 || frame.h <= 0 || target.w <= 0 || target.h <= 0) return written;
    if (!(frame == frame_) || !(target == target_)) {
        frame_ = frame;
        target_ = target;
        across_ = scale_axis(frame.w, target.w);
        down_ = scale_axis(frame.h, target.h);
        repeat_ = repeat_factor(across_, frame.w);
        for (Expanded& e : cache_) {
            e.source.assign(static_cast<std::size_t>(frame.w), 0);
            e.pixels.assign(static_cast<std::size_t>(target.w), 0);
        }
        blend_row_.assign(static_cast<std::size_t>(frame.w), 0);
        blend_line_.assign(static_cast<std::size_t>(target.w), 0);
    }
    // Each frame brings new pixels.
    for (Expanded& e : cache_) e.row = -1;
    const auto width = static_cast<std::size_t>(target.w);
    // The line above, when written now: kept outside the window's pixels,
    // where the lines that repeat it copy it from.
    const std::uint32_t* previous = nullptr;
    for (int y = 0; y < target.h; ++y) {
        const std::size_t k = static_cast<std::size_t>(y);
        if (!wanted(k)) {
            previous = nullptr;
            continue;
        }
        const bool repeated = previous != nullptr && down_.first[k] == down_.first[k - 1] &&
                              down_.second[k] == down_.second[k - 1] &&
                              down_.weight[k] == down_.weight[k - 1];
        if (previous != nullptr)
            ++written.back().count;
        else
            written.push_back({y, 1});
        if (!repeated) {
            if (down_.weight[k] == 0) {
                previous = expanded(pixels, frame, colours, down_.first[k]).pixels.data();
            } else {
                const Expanded& a = expanded(pixels, frame, colours, down_.first[k]);
                const Expanded& b = expanded(pixels, frame, colours, down_.second[k]);
                blended(a, b, down_.weight[k], blend_line_.data());
                previous = blend_line_.data();
            }
        }
        copy_line(out + static_cast<std::ptrdiff_t>(y) * pitch, previous, width);
    }
    lines_done();
    return written;
}

void PictureScaler::scale(const std::uint8_t* pixels, Size frame, const ArgbPalette& colours,
                          Size target, std::uint32_t* out, int pitch) {
    scale_lines(pixels, frame, colours, target, out, pitch, [](std::size_t) { return true; });
}

std::vector<PictureScaler::Lines>
PictureScaler::scale_changes(const std::uint8_t* pixels, const std::uint8_t* shown, Size frame,
                             const ArgbPalette& colours, Size target, std::uint32_t* out,
                             int pitch) {
    if (frame.w <= 0 || frame.h <= 0) return {};
    changed_rows_.resize(static_cast<std::size_t>(frame.h));
    const auto width = static_cast<std::size_t>(frame.w);
    for (std::size_t r = 0; r < changed_rows_.size(); ++r)
        changed_rows_[r] = std::memcmp(pixels + r * width, shown + r * width, width) != 0;
    // scale_lines sets up the axes for these sizes before it asks.
    return scale_lines(pixels, frame, colours, target, out, pitch, [&](std::size_t k) {
        return changed_rows_[static_cast<std::size_t>(down_.first[k])] ||
               (down_.weight[k] != 0 && changed_rows_[static_cast<std::size_t>(down_.second[k])]);
    });
}

void scale_picture(const std::uint8_t* pixels, Size frame, const ArgbPalette& colours, Size target,
                   std::uint32_t* out, int pitch) {
    PictureScaler scaler;
    scaler.scale(pixels, frame, colours, target, out, pitch);
}

} // namespace host
