// Eight pixels per step where the processor has AVX2: the sixteen colours sit
// in two registers of eight, each index picks from both, and bit 3 of the
// index chooses between them.
#include "pc/frame_pixels.h"

#include "pc/cpu_features.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

namespace pc {

namespace {

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Turns frames of palette indices into 32-bit pixels. A frame's sixteen colours are packed into a
// table once, then its rows are looked up in it, as one run when they lie without gaps in the
// output and row by row otherwise. Where AVX2 can be used, the vector loop takes a run first and
// the scalar loop finishes from the position it returns, so both must give the same colour for an
// index.
__attribute__((target("avx2"))) std::size_t indices_to_xrgb_avx2(const std::uint8_t* indices,
                                                                 std::size_t count,
                                                                 const XrgbPalette& palette,
                                                                 std::uint32_t* out) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(palette.data()));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(palette.data() + 8));
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i index =
            _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(indices + i)));
        // The permute uses only the low three bits: index 11 (binary 1011) picks entry 3 of both
        // halves, and the blend takes the high one, entry 11. Bits 4 to 7 have no effect, matching
        // the scalar loop's mask.
        const __m256 from_low = _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(low, index));
        const __m256 from_high = _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(high, index));
        // Bit 3 of the index moved to the sign bit, which the blend looks at.
        const __m256 upper = _mm256_castsi256_ps(_mm256_slli_epi32(index, 28));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_castps_si256(_mm256_blendv_ps(from_low, from_high, upper)));
    }
    // A multiple of 8: for a count of 20 this is 16, and the caller converts the last 4.
    return i;
}
#endif

} // namespace

XrgbPalette xrgb_palette(const Palette16& palette) {
    XrgbPalette out{};
    for (std::size_t i = 0; i < out.size(); ++i) {
        const Rgb c = palette[i];
        out[i] = 0xFF000000u | std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b;
    }
    return out;
}

void indices_to_xrgb(const std::uint8_t* indices, std::size_t count, const XrgbPalette& palette,
                     std::uint32_t* out) {
    std::size_t i = 0;
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    if (cpu_has_avx2()) i = indices_to_xrgb_avx2(indices, count, palette, out);
#endif
    for (; i < count; ++i) out[i] = palette[indices[i] & 0x0F];
}

void frame_to_xrgb(const Frame& frame, std::uint32_t* out) {
    frame_to_xrgb(frame, out, frame.width);
}

void frame_to_xrgb(const Frame& frame, std::uint32_t* out, std::ptrdiff_t pitch) {
    // A negative size would become a huge count in the casts below.
    if (frame.width <= 0 || frame.height <= 0) return;
    const XrgbPalette palette = xrgb_palette(frame.palette);
    const auto width = static_cast<std::size_t>(frame.width);
    // The pitch counts pixels, not bytes.
    if (pitch == frame.width) {
        indices_to_xrgb(frame.pixels.data(), width * static_cast<std::size_t>(frame.height),
                        palette, out);
        return;
    }
    for (int r = 0; r < frame.height; ++r)
        indices_to_xrgb(frame.pixels.data() + static_cast<std::size_t>(r) * width, width, palette,
                        out + r * pitch);
}

} // namespace pc
