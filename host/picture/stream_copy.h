// A copy whose destination is read next by another thread or process, not
// by this one: where the processor can, it bypasses this core's cache, so
// that the old contents of the destination are not fetched first (from
// another core's cache, slowly) only to be overwritten.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace host {

inline void copy_past_cache(void* to, const void* from, std::size_t bytes) {
    auto* out = static_cast<unsigned char*>(to);
    const auto* in = static_cast<const unsigned char*>(from);
    std::size_t i = 0;
#if defined(__SSE2__)
    const std::size_t head = (16 - reinterpret_cast<std::uintptr_t>(out) % 16) % 16;
    if (bytes >= head + 16) {
        std::memcpy(out, in, head);
        for (i = head; i + 16 <= bytes; i += 16)
            _mm_stream_si128(reinterpret_cast<__m128i*>(out + i),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)));
    }
#endif
    std::memcpy(out + i, in + i, bytes - i);
}

// The copies past the cache are in memory before anyone else reads them.
inline void copies_done() {
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

} // namespace host
