#include "host/picture/frame_changes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace host {

namespace {

// Changed pixels this close together in a row are one run: another
// rectangle costs about as much as these few pixels.
constexpr int GAP_JOINED = 16;
constexpr int MOST_RUNS = 8;

struct Runs {
    std::array<PixelRect, MOST_RUNS> at{}; // x and w only
    int count = 0;
    void add(int begin, int end) {
        if (count > 0 &&
            (begin - (at[count - 1].x + at[count - 1].w) < GAP_JOINED || count == MOST_RUNS)) {
            at[count - 1].w = end - at[count - 1].x;
            return;
        }
        at[count++] = {begin, 0, end - begin, 1};
    }
    bool same_as(const Runs& o) const {
        if (count != o.count) return false;
        for (int i = 0; i < count; ++i)
            if (at[i].x != o.at[i].x || at[i].w != o.at[i].w) return false;
        return true;
    }
};

// Which of `N` bytes differ (N is 16 or 8): bit k set for byte k.
#if defined(__SSE2__)
constexpr int N = 16;
std::uint32_t differing(const std::uint8_t* a, const std::uint8_t* b) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
    return ~static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))) & 0xFFFFu;
}
#else
constexpr int N = 8;
std::uint32_t differing(const std::uint8_t* a, const std::uint8_t* b) {
    std::uint32_t bits = 0;
    for (int k = 0; k < N; ++k)
        if (a[k] != b[k]) bits |= 1u << k;
    return bits;
}
#endif

Runs runs_of(const std::uint8_t* now, const std::uint8_t* before, int width) {
    Runs runs;
    int begin = -1;
    int end = -1;
    auto changed = [&](int first, int last) { // pixels first to last differ, maybe some between
        if (begin >= 0 && first - end < GAP_JOINED) {
            end = last + 1;
            return;
        }
        if (begin >= 0) runs.add(begin, end);
        begin = first;
        end = last + 1;
    };
    int x = 0;
    for (; x + N <= width; x += N) {
        const std::uint32_t d = differing(now + x, before + x);
        if (d != 0) changed(x + std::countr_zero(d), x + 31 - std::countl_zero(d));
    }
    for (; x < width; ++x)
        if (now[x] != before[x]) changed(x, x);
    if (begin >= 0) runs.add(begin, end);
    return runs;
}

} // namespace

std::vector<PixelRect> changed_areas(const std::uint8_t* now, const std::uint8_t* before,
                                     Size frame) {
    std::vector<PixelRect> areas;
    const auto width = static_cast<std::size_t>(std::max(frame.w, 0));
    Runs above; // the runs of the row above, where it changed
    std::size_t above_first = 0;
    for (int y = 0; y < frame.h; ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * width;
        // Whole rows compared first: most of them are the same.
        if (std::memcmp(now + at, before + at, width) == 0) {
            above.count = 0;
            continue;
        }
        const Runs runs = runs_of(now + at, before + at, frame.w);
        if (above.count > 0 && runs.same_as(above)) {
            for (int i = 0; i < runs.count; ++i)
                ++areas[above_first + static_cast<std::size_t>(i)].h;
            continue;
        }
        above = runs;
        above_first = areas.size();
        for (int i = 0; i < runs.count; ++i) areas.push_back({runs.at[i].x, y, runs.at[i].w, 1});
    }
    return areas;
}

namespace {

// The span of `to` pixels that show `from` pixels [begin, end), with one to
// spare on each side.
std::array<int, 2> scaled_span(int begin, int end, int from, int to, bool filtered) {
    const double s = static_cast<double>(to) / from;
    // Nearest: pixel j shows floor((j + 0.5) / s). Filtered: it blends
    // floor(u) and floor(u) + 1, u = (j + 0.5) / s - 0.5.
    const double first = filtered ? (begin - 0.5) * s - 0.5 : begin * s - 0.5;
    const double last = filtered ? (end + 0.5) * s - 0.5 : end * s - 0.5;
    const int a = static_cast<int>(std::ceil(first)) - 1;
    const int b = static_cast<int>(std::ceil(last)) + 1;
    return {std::clamp(a, 0, to), std::clamp(b, 0, to)};
}

} // namespace

PixelRect scaled_area(const PixelRect& area, Size from, Size to, bool filtered) {
    if (from.w <= 0 || from.h <= 0 || area.w <= 0 || area.h <= 0) return {};
    const auto x = scaled_span(area.x, area.x + area.w, from.w, to.w, filtered);
    const auto y = scaled_span(area.y, area.y + area.h, from.h, to.h, filtered);
    if (x[1] <= x[0] || y[1] <= y[0]) return {};
    return {x[0], y[0], x[1] - x[0], y[1] - y[0]};
}

} // namespace host
