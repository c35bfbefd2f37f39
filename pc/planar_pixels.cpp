// The four plane bytes of an offset hold one bit of each of its eight pixels:
// bit 7 of plane p is bit p of the leftmost pixel's attribute index. The
// conversion works a whole cell at a time, four cells at a time where the
// processor has AVX2, and sixteen where the WebAssembly build has SIMD.
#include "pc/planar_pixels.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif
#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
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
[[gnu::always_inline]] inline std::uint64_t cell_pixels(std::uint32_t cell) {
    return BYTE_TO_PIXELS[cell & 0xFF] | BYTE_TO_PIXELS[(cell >> 8) & 0xFF] << 1 |
           BYTE_TO_PIXELS[(cell >> 16) & 0xFF] << 2 | BYTE_TO_PIXELS[cell >> 24] << 3;
}

// Bytes 0 to n - 1 of the number, in that order.
[[gnu::always_inline]] inline void store_pixels(std::uint8_t* out, std::uint64_t pixels, int n) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, &pixels, static_cast<std::size_t>(n));
    } else {
        for (int k = 0; k < n; ++k) out[k] = static_cast<std::uint8_t>(pixels >> (8 * k));
    }
}

// The ends of a run, eight bytes at a time: the first cell's pixels go out
// whole, shifted to the start of the run, and the bytes past its last pixel
// are written over by the cells after it; the last eight pixels are stored
// ending at the end of the run, over pixels already there. Both need a run
// of at least eight pixels. The cells in between go to `whole`.
template <typename Whole>
[[gnu::always_inline]] inline void run_of_cells(const std::uint32_t* cells, int skip, int count,
                                                std::uint8_t* out, Whole whole) {
    const std::uint32_t* const origin = cells;
    std::uint8_t* const end = out + count;
    const int end_pixel = skip + count; // counted from the first cell's first pixel
    if (skip != 0) {
        store_pixels(out, cell_pixels(cells[0]) >> (8 * skip), 8);
        ++cells;
        out += 8 - skip;
        count -= 8 - skip;
    }
    whole(cells, count / 8, out);
    const int rest = end_pixel % 8;
    if (rest != 0) {
        // The tail of the cell before the last one, then the head of the last.
        const std::uint32_t* last = origin + end_pixel / 8;
        store_pixels(end - 8,
                     cell_pixels(last[-1]) >> (8 * rest) | cell_pixels(*last) << (8 * (8 - rest)),
                     8);
    }
}

void run_scalar(const std::uint32_t* cells, int skip, int count, std::uint8_t* out) {
    run_of_cells(cells, skip, count, out, [](const std::uint32_t* c, int n, std::uint8_t* o) {
        for (int i = 0; i < n; ++i) store_pixels(o + 8 * i, cell_pixels(c[i]), 8);
    });
}

#if (defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))) || defined(__wasm_simd128__)
// Four cells (32 pixels) at a time. Output byte 8c + k takes byte 4c + p of
// the cells for plane p (c = 0, 1 in the low lane and 2, 3 in the high lane,
// which holds the same 16 bytes); the byte's bit for pixel k is picked out,
// and the planes are gathered from plane 3 down: index = 2 * index + bit.
struct alignas(32) PlaneSelect {
    std::uint8_t plane[4][32];
    std::uint8_t bit[32];
};

constexpr PlaneSelect make_plane_select() {
    PlaneSelect s{};
    for (int p = 0; p < 4; ++p)
        for (int i = 0; i < 32; ++i)
            s.plane[p][i] = static_cast<std::uint8_t>(4 * (i / 8) % 16 + p);
    for (int i = 0; i < 32; ++i) s.bit[i] = static_cast<std::uint8_t>(0x80 >> (i % 8));
    return s;
}
constexpr PlaneSelect PLANE_SELECT = make_plane_select();
#endif

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

__attribute__((target("avx2"))) inline __m256i load(const std::uint8_t* p) {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(p));
}

__attribute__((target("avx2"))) void run_avx2(const std::uint32_t* cells, int skip, int count,
                                              std::uint8_t* out) {
    const __m256i plane0 = load(PLANE_SELECT.plane[0]);
    const __m256i plane1 = load(PLANE_SELECT.plane[1]);
    const __m256i plane2 = load(PLANE_SELECT.plane[2]);
    const __m256i plane3 = load(PLANE_SELECT.plane[3]);
    const __m256i bit = load(PLANE_SELECT.bit);
    auto four_cells = [&](const std::uint32_t* c, std::uint8_t* o) __attribute__((target("avx2"))) {
        const __m256i source =
            _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c)));
        auto plane_bits = [&](__m256i select) __attribute__((target("avx2"))) {
            const __m256i spread = _mm256_shuffle_epi8(source, select);
            return _mm256_cmpeq_epi8(_mm256_and_si256(spread, bit), bit); // FFh where set
        };
        __m256i index = _mm256_sub_epi8(_mm256_setzero_si256(), plane_bits(plane3));
        index = _mm256_sub_epi8(_mm256_add_epi8(index, index), plane_bits(plane2));
        index = _mm256_sub_epi8(_mm256_add_epi8(index, index), plane_bits(plane1));
        index = _mm256_sub_epi8(_mm256_add_epi8(index, index), plane_bits(plane0));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), index);
    };
    run_of_cells(
        cells, skip, count,
        out, [&](const std::uint32_t* c, int n, std::uint8_t* o) __attribute__((target("avx2"))) {
            int i = 0;
            for (; i + 4 <= n; i += 4) four_cells(c + i, o + 8 * i);
            // The last cells as one more block over the one before:
            // the pixels both write are the same.
            if (i < n) four_cells(c + n - 4, o + 8 * (n - 4));
        });
}
#endif

#if defined(__wasm_simd128__)
// The same four cells in two 16-byte halves: the low half's selectors pick
// from cells 0 and 1 of the 16 source bytes, the high half's from 2 and 3.
void four_cells_simd128(const std::uint32_t* c, std::uint8_t* o) {
    const v128_t bit = wasm_v128_load(PLANE_SELECT.bit);
    const v128_t source = wasm_v128_load(c);
    for (int h = 0; h < 2; ++h) {
        auto plane_bits = [&](int p) {
            const v128_t spread =
                wasm_i8x16_swizzle(source, wasm_v128_load(PLANE_SELECT.plane[p] + 16 * h));
            return wasm_i8x16_eq(wasm_v128_and(spread, bit), bit); // FFh where set
        };
        v128_t index = wasm_i8x16_sub(wasm_i8x16_splat(0), plane_bits(3));
        index = wasm_i8x16_sub(wasm_i8x16_add(index, index), plane_bits(2));
        index = wasm_i8x16_sub(wasm_i8x16_add(index, index), plane_bits(1));
        index = wasm_i8x16_sub(wasm_i8x16_add(index, index), plane_bits(0));
        wasm_v128_store(o + 16 * h, index);
    }
}

// Bit `from` of each byte moved to bit `to`, the rest cleared. The shifts are
// of 16-bit lanes, one instruction on x86, where a byte shift is emulated;
// the bit kept never crosses from one byte of a lane into the other.
template <int from, int to> v128_t move_bit(v128_t v) {
    const v128_t moved = from > to   ? wasm_u16x8_shr(v, from - to)
                         : from < to ? wasm_i16x8_shl(v, to - from)
                                     : v;
    return wasm_v128_and(moved, wasm_i8x16_splat(1 << to));
}

// Pixel k of sixteen cells, one byte each: bit 7 - k of each plane's byte.
template <int k> v128_t pixel_of_cells(v128_t p0, v128_t p1, v128_t p2, v128_t p3) {
    return wasm_v128_or(wasm_v128_or(move_bit<7 - k, 0>(p0), move_bit<7 - k, 1>(p1)),
                        wasm_v128_or(move_bit<7 - k, 2>(p2), move_bit<7 - k, 3>(p3)));
}

// Sixteen cells (128 pixels) at a time, bit-sliced: the planes gathered into
// one vector each, the eight pixels of every cell computed side by side,
// and the result transposed back into pixel order.
void sixteen_cells_simd128(const std::uint32_t* c, std::uint8_t* o) {
    const v128_t a0 = wasm_v128_load(c);
    const v128_t a1 = wasm_v128_load(c + 4);
    const v128_t a2 = wasm_v128_load(c + 8);
    const v128_t a3 = wasm_v128_load(c + 12);
    // Planes 0 and 1, then 2 and 3, of eight cells each.
    const v128_t b0 =
        wasm_i8x16_shuffle(a0, a1, 0, 4, 8, 12, 16, 20, 24, 28, 1, 5, 9, 13, 17, 21, 25, 29);
    const v128_t b1 =
        wasm_i8x16_shuffle(a0, a1, 2, 6, 10, 14, 18, 22, 26, 30, 3, 7, 11, 15, 19, 23, 27, 31);
    const v128_t b2 =
        wasm_i8x16_shuffle(a2, a3, 0, 4, 8, 12, 16, 20, 24, 28, 1, 5, 9, 13, 17, 21, 25, 29);
    const v128_t b3 =
        wasm_i8x16_shuffle(a2, a3, 2, 6, 10, 14, 18, 22, 26, 30, 3, 7, 11, 15, 19, 23, 27, 31);
    // Byte i of plane p's vector is cell i's byte of that plane.
    const v128_t p0 = wasm_i64x2_shuffle(b0, b2, 0, 2);
    const v128_t p1 = wasm_i64x2_shuffle(b0, b2, 1, 3);
    const v128_t p2 = wasm_i64x2_shuffle(b1, b3, 0, 2);
    const v128_t p3 = wasm_i64x2_shuffle(b1, b3, 1, 3);
    const v128_t k0 = pixel_of_cells<0>(p0, p1, p2, p3);
    const v128_t k1 = pixel_of_cells<1>(p0, p1, p2, p3);
    const v128_t k2 = pixel_of_cells<2>(p0, p1, p2, p3);
    const v128_t k3 = pixel_of_cells<3>(p0, p1, p2, p3);
    const v128_t k4 = pixel_of_cells<4>(p0, p1, p2, p3);
    const v128_t k5 = pixel_of_cells<5>(p0, p1, p2, p3);
    const v128_t k6 = pixel_of_cells<6>(p0, p1, p2, p3);
    const v128_t k7 = pixel_of_cells<7>(p0, p1, p2, p3);
    // Pairs of pixels, then fours, then the eight of each cell.
    auto bytes_low = [](v128_t x, v128_t y) {
        return wasm_i8x16_shuffle(x, y, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
    };
    auto bytes_high = [](v128_t x, v128_t y) {
        return wasm_i8x16_shuffle(x, y, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15,
                                  31);
    };
    auto pairs_low = [](v128_t x, v128_t y) {
        return wasm_i16x8_shuffle(x, y, 0, 8, 1, 9, 2, 10, 3, 11);
    };
    auto pairs_high = [](v128_t x, v128_t y) {
        return wasm_i16x8_shuffle(x, y, 4, 12, 5, 13, 6, 14, 7, 15);
    };
    const v128_t u01l = bytes_low(k0, k1), u01h = bytes_high(k0, k1);
    const v128_t u23l = bytes_low(k2, k3), u23h = bytes_high(k2, k3);
    const v128_t u45l = bytes_low(k4, k5), u45h = bytes_high(k4, k5);
    const v128_t u67l = bytes_low(k6, k7), u67h = bytes_high(k6, k7);
    // Pixels 0-3 (v) and 4-7 (w) of cells 0-3, 4-7, 8-11 and 12-15.
    const v128_t v[4] = {pairs_low(u01l, u23l), pairs_high(u01l, u23l), pairs_low(u01h, u23h),
                         pairs_high(u01h, u23h)};
    const v128_t w[4] = {pairs_low(u45l, u67l), pairs_high(u45l, u67l), pairs_low(u45h, u67h),
                         pairs_high(u45h, u67h)};
    for (int q = 0; q < 4; ++q) {
        wasm_v128_store(o + 32 * q, wasm_i32x4_shuffle(v[q], w[q], 0, 4, 1, 5));
        wasm_v128_store(o + 32 * q + 16, wasm_i32x4_shuffle(v[q], w[q], 2, 6, 3, 7));
    }
}

void run_simd128(const std::uint32_t* cells, int skip, int count, std::uint8_t* out) {
    run_of_cells(cells, skip, count, out, [&](const std::uint32_t* c, int n, std::uint8_t* o) {
        int i = 0;
        for (; i + 16 <= n; i += 16) sixteen_cells_simd128(c + i, o + 8 * i);
        for (; i + 4 <= n; i += 4) four_cells_simd128(c + i, o + 8 * i);
        // The last cells as one more block over the one before: the pixels
        // both write are the same.
        if (i < n) four_cells_simd128(c + n - 4, o + 8 * (n - 4));
    });
}
#endif

} // namespace

void planar_to_indices(const std::uint32_t* cells, int first, int count, std::uint8_t* out) {
    if (count <= 0) return;
    cells += first / 8;
    const int skip = first % 8;
    if (count < 8) {
        for (int i = 0; i < count; ++i) {
            const int x = skip + i;
            out[i] = static_cast<std::uint8_t>(cell_pixels(cells[x / 8]) >> (8 * (x % 8)));
        }
        return;
    }
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    // Four whole cells at least between the ends.
    static const bool has_avx2 = __builtin_cpu_supports("avx2") != 0;
    if (count >= 48 && has_avx2) {
        run_avx2(cells, skip, count, out);
        return;
    }
#endif
#if defined(__wasm_simd128__)
    if (count >= 48) {
        run_simd128(cells, skip, count, out);
        return;
    }
#endif
    run_scalar(cells, skip, count, out);
}

} // namespace pc
