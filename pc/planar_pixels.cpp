// The four plane bytes of an offset hold one bit of each of its eight pixels:
// bit 7 of plane p is bit p of the leftmost pixel's attribute index. The
// conversion works a whole cell at a time, and four cells at a time where
// the processor has AVX2.
#include "pc/planar_pixels.h"

#include "pc/cpu_features.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

namespace pc {

namespace {

// The eight pixels of one plane byte, leftmost (bit 7) first, one byte each
// with the value 0 or 1: byte k of the number is pixel k.
constexpr std::array<std::uint64_t, 256> make_byte_to_pixels() {
    std::array<std::uint64_t, 256> t{};
    for (std::uint64_t v = 0; v < 256; ++v)
        for (std::uint64_t k = 0; k < 8; ++k) t[v] |= ((v >> (7 - k)) & 1) << (8 * k);
    return t;
}
constexpr auto BYTE_TO_PIXELS = make_byte_to_pixels();

// The eight pixels of a cell, pixel k in byte k of the number.
std::uint64_t cell_pixels(std::uint32_t cell) {
    return BYTE_TO_PIXELS[cell & 0xFF] | BYTE_TO_PIXELS[(cell >> 8) & 0xFF] << 1 |
           BYTE_TO_PIXELS[(cell >> 16) & 0xFF] << 2 | BYTE_TO_PIXELS[cell >> 24] << 3;
}

// Bytes 0 to n - 1 of the number, in that order.
void store_pixels(std::uint8_t* out, std::uint64_t pixels, int n) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, &pixels, static_cast<std::size_t>(n));
    } else {
        for (int k = 0; k < n; ++k) out[k] = static_cast<std::uint8_t>(pixels >> (8 * k));
    }
}

void whole_cells_scalar(const std::uint32_t* cells, int n, std::uint8_t* out) {
    for (int i = 0; i < n; ++i) store_pixels(out + 8 * i, cell_pixels(cells[i]), 8);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// FFh in each pixel's byte whose bit of this plane is set: `select` copies
// the plane's byte of the cell to the cell's eight pixels, `bit` picks out
// each pixel's bit.
__attribute__((target("avx2"))) inline __m256i plane_bits(__m256i cells, __m256i select,
                                                          __m256i bit) {
    const __m256i spread = _mm256_shuffle_epi8(cells, select);
    return _mm256_cmpeq_epi8(_mm256_and_si256(spread, bit), bit);
}

// Four cells (32 pixels) per step; the planes are gathered from plane 3 down,
// index = 2 * index + bit.
__attribute__((target("avx2"))) int whole_cells_avx2(const std::uint32_t* cells, int n,
                                                     std::uint8_t* out) {
    // Output byte 8c + k takes byte 4c + p of the cells (c = 0, 1 in the low
    // lane and 2, 3 in the high lane, which holds the same 16 bytes).
    const __m256i plane0 = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4, 4, 4, //
                                            8, 8, 8, 8, 8, 8, 8, 8, 12, 12, 12, 12, 12, 12, 12, 12);
    const __m256i plane1 = _mm256_add_epi8(plane0, _mm256_set1_epi8(1));
    const __m256i plane2 = _mm256_add_epi8(plane0, _mm256_set1_epi8(2));
    const __m256i plane3 = _mm256_add_epi8(plane0, _mm256_set1_epi8(3));
    const __m256i bit = _mm256_set1_epi64x(0x0102040810204080);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m256i source = _mm256_broadcastsi128_si256(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + i)));
        __m256i index = _mm256_sub_epi8(_mm256_setzero_si256(), plane_bits(source, plane3, bit));
        index = _mm256_sub_epi8(_mm256_add_epi8(index, index), plane_bits(source, plane2, bit));
        index = _mm256_sub_epi8(_mm256_add_epi8(index, index), plane_bits(source, plane1, bit));
        index = _mm256_sub_epi8(_mm256_add_epi8(index, index), plane_bits(source, plane0, bit));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8 * i), index);
    }
    return i;
}
#endif

void whole_cells(const std::uint32_t* cells, int n, std::uint8_t* out) {
    int done = 0;
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    if (cpu_has_avx2()) done = whole_cells_avx2(cells, n, out);
#endif
    whole_cells_scalar(cells + done, n - done, out + 8 * done);
}

} // namespace

void planar_to_indices(const std::uint32_t* cells, int first, int count, std::uint8_t* out) {
    if (count <= 0) return;
    cells += first / 8;
    const int skip = first % 8;
    if (skip != 0) {
        const int n = std::min(8 - skip, count);
        store_pixels(out, cell_pixels(*cells) >> (8 * skip), n);
        ++cells;
        out += n;
        count -= n;
    }
    const int whole = count / 8;
    whole_cells(cells, whole, out);
    const int rest = count % 8;
    if (rest != 0) store_pixels(out + 8 * whole, cell_pixels(cells[whole]), rest);
}

} // namespace pc
