// What the host processor offers beyond the baseline the build targets, asked
// once. The pixel conversions pick their widest form from it.
#pragma once

namespace host {

// True on an x86-64 processor with AVX2 (and a compiler that can target it
// function by function).
inline bool cpu_has_avx2() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    static const bool has = __builtin_cpu_supports("avx2") != 0;
    return has;
#else
    return false;
#endif
}

} // namespace host
