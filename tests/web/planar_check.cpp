// The scan-out as the page's WebAssembly build does it (with SIMD), against
// the plain per-pixel rule: every start within a cell and every length up
// to rows wider than mode 12h's, on noise, each run between guard bytes.
// Built with Emscripten and run in node by scripts/web.sh test; the native
// paths have the same check in the unit tests.
#include "pc/planar_pixels.h"

#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

namespace {

std::uint8_t reference_index(const std::vector<std::uint32_t>& cells, int x) {
    const std::uint32_t cell = cells[static_cast<std::size_t>(x / 8)];
    std::uint8_t index = 0;
    for (int p = 0; p < 4; ++p)
        if ((cell >> (8 * p + 7 - x % 8)) & 1) index = static_cast<std::uint8_t>(index | 1 << p);
    return index;
}

} // namespace

int main() {
    std::mt19937 rng(17);
    std::vector<std::uint32_t> cells(100);
    for (auto& c : cells) c = rng();
    int wrong = 0;
    for (int first = 0; first < 16; ++first) {
        for (int count = 0; first + count <= 8 * static_cast<int>(cells.size()); ++count) {
            std::vector<std::uint8_t> out(static_cast<std::size_t>(count) + 2, 0xEE);
            pc::planar_to_indices(cells.data(), first, count, out.data() + 1);
            bool ok = out.front() == 0xEE && out.back() == 0xEE;
            for (int i = 0; i < count; ++i)
                ok =
                    ok && out[static_cast<std::size_t>(i) + 1] == reference_index(cells, first + i);
            if (!ok && ++wrong <= 10)
                std::printf("wrong pixels: first %d count %d\n", first, count);
        }
    }
    std::printf("planar_check: %s\n", wrong ? "the scan-out differs from the rule" : "ok");
    return wrong ? 1 : 0;
}
