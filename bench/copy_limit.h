// The limit of every conversion figure: a plain copy of as many bytes as the
// conversion writes.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace bench {

// state.range(0) bytes. The destination sits 64 bytes past the source's
// offset in its page: with both at the same offset, the C library's copy on
// some processors runs ten times slower for sizes that are a multiple of
// 4 KiB (it does for 300 KiB, the index frame of 12h), which would flatter
// the figure beside it.
inline void BM_Copy(benchmark::State& state) {
    const auto bytes = static_cast<std::size_t>(state.range(0));
    constexpr std::size_t SHIFT = 64;
    std::vector<std::uint8_t> from(bytes, 1);
    std::vector<std::uint8_t> to(bytes + SHIFT);
    for (auto _ : state) {
        std::memcpy(to.data() + SHIFT, from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

} // namespace bench
