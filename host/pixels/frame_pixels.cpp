// Thirty-two pixels per step where the processor has AVX2: each byte of the
// sixteen colours is a table of sixteen bytes for a byte shuffle, and the
// four bytes looked up for each pixel are interleaved into its colour.
#include "host/pixels/frame_pixels.h"

#include "host/pixels/cpu_features.h"
#include "pc/planar_pixels.h"

#include <algorithm>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

namespace host {

namespace {

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target("avx2"))) std::size_t indices_to_xrgb_avx2(const std::uint8_t* indices,
                                                                 std::size_t count,
                                                                 const XrgbPalette& palette,
                                                                 std::uint32_t* out) {
    // Byte b of every colour, a 16-entry table for a byte shuffle to look up.
    alignas(16) std::uint8_t bytes[4][16];
    for (int b = 0; b < 4; ++b)
        for (int i = 0; i < 16; ++i)
            bytes[b][i] =
                static_cast<std::uint8_t>(palette[static_cast<std::size_t>(i)] >> (8 * b));
    auto table = [&](int b) __attribute__((target("avx2"))) {
        return _mm256_broadcastsi128_si256(
            _mm_load_si128(reinterpret_cast<const __m128i*>(bytes[b])));
    };
    const __m256i blue = table(0);
    const __m256i green = table(1);
    const __m256i red = table(2);
    const __m256i top = table(3);
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    std::size_t i = 0;
    for (; i + 32 <= count; i += 32) {
        // Quarters 0, 2 | 1, 3, so that the interleaving below, which works
        // within each half, leaves pixels 0-15 in the low results.
        const __m256i index = _mm256_permute4x64_epi64(
            _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(indices + i)),
                             nibble),
            0xD8);
        const __m256i b = _mm256_shuffle_epi8(blue, index);
        const __m256i g = _mm256_shuffle_epi8(green, index);
        const __m256i r = _mm256_shuffle_epi8(red, index);
        const __m256i t = _mm256_shuffle_epi8(top, index);
        const __m256i bg_low = _mm256_unpacklo_epi8(b, g);  // pixels 0-7 | 8-15
        const __m256i bg_high = _mm256_unpackhi_epi8(b, g); // pixels 16-23 | 24-31
        const __m256i rt_low = _mm256_unpacklo_epi8(r, t);
        const __m256i rt_high = _mm256_unpackhi_epi8(r, t);
        const __m256i p0 = _mm256_unpacklo_epi16(bg_low, rt_low);   // 0-3 | 8-11
        const __m256i p1 = _mm256_unpackhi_epi16(bg_low, rt_low);   // 4-7 | 12-15
        const __m256i p2 = _mm256_unpacklo_epi16(bg_high, rt_high); // 16-19 | 24-27
        const __m256i p3 = _mm256_unpackhi_epi16(bg_high, rt_high); // 20-23 | 28-31
        auto* o = reinterpret_cast<__m256i*>(out + i);
        _mm256_storeu_si256(o, _mm256_permute2x128_si256(p0, p1, 0x20));
        _mm256_storeu_si256(o + 1, _mm256_permute2x128_si256(p0, p1, 0x31));
        _mm256_storeu_si256(o + 2, _mm256_permute2x128_si256(p2, p3, 0x20));
        _mm256_storeu_si256(o + 3, _mm256_permute2x128_si256(p2, p3, 0x31));
    }
    return i;
}
#endif

} // namespace

XrgbPalette xrgb_palette(const pc::Palette16& palette) {
    XrgbPalette out{};
    for (std::size_t i = 0; i < out.size(); ++i) {
        const pc::Rgb c = palette[i];
        out[i] = 0xFF000000u | std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b;
    }
    return out;
}

void indices_to_xrgb(const std::uint8_t* indices, std::size_t count, const XrgbPalette& palette,
                     std::uint32_t* out) {
    std::size_t i = 0;
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    if (cpu_has_avx2()) {
        // Up to a 32-byte boundary one by one, so that no wide store is split
        // between two cache lines.
        const auto misaligned = reinterpret_cast<std::uintptr_t>(out) % 32;
        if (misaligned % 4 == 0) {
            const std::size_t lead = std::min(count, (32 - misaligned) % 32 / 4);
            for (; i < lead; ++i) out[i] = palette[indices[i] & 0x0F];
        }
        i += indices_to_xrgb_avx2(indices + i, count - i, palette, out + i);
    }
#endif
    for (; i < count; ++i) out[i] = palette[indices[i] & 0x0F];
}

void planar_to_xrgb(const std::uint32_t* cells, int first, int count, const XrgbPalette& palette,
                    std::uint32_t* out) {
    // A piece at a time through a buffer that stays in the first-level cache.
    constexpr int PIECE = 512;
    std::uint8_t indices[PIECE];
    cells += first / 8;
    first %= 8;
    while (count > 0) {
        const int n = std::min(count, PIECE);
        pc::planar_to_indices(cells, first, n, indices);
        indices_to_xrgb(indices, static_cast<std::size_t>(n), palette, out);
        // The next piece goes on from the pixel after this one's last.
        const int end = first + n;
        cells += end / 8;
        first = end % 8;
        out += n;
        count -= n;
    }
}

void frame_to_xrgb(const pc::Frame& frame, std::uint32_t* out) {
    frame_to_xrgb(frame, out, frame.width);
}

void frame_to_xrgb(const pc::Frame& frame, std::uint32_t* out, std::ptrdiff_t pitch) {
    if (frame.width <= 0 || frame.height <= 0) return;
    const XrgbPalette palette = xrgb_palette(frame.palette);
    const auto width = static_cast<std::size_t>(frame.width);
    if (pitch == frame.width) {
        indices_to_xrgb(frame.pixels.data(), width * static_cast<std::size_t>(frame.height),
                        palette, out);
        return;
    }
    for (int r = 0; r < frame.height; ++r)
        indices_to_xrgb(frame.pixels.data() + static_cast<std::size_t>(r) * width, width, palette,
                        out + r * pitch);
}

} // namespace host
