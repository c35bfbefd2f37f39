#include "host/picture/scaler.h"

#include "host/picture/stream_copy.h"
#include "host/pixels/frame_pixels.h"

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
// again here, only by the display server: a long run bypasses the cache.
// Short runs (a few changed pixels) go through the cache as usual.
constexpr std::size_t STREAMED_AT_LEAST = 1024;

void copy_line(std::uint32_t* out, const std::uint32_t* in, std::size_t n) {
    if (n >= STREAMED_AT_LEAST)
        copy_past_cache(out, in, n * sizeof *out);
    else
        std::memcpy(out, in, n * sizeof *out);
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

// Palette indices to 32-bit colour. A few changed pixels are looked up
// one by one; longer runs go to the conversion many pixels at a time.
void convert(const std::uint8_t* indices, int n, const XrgbPalette& colours, std::uint32_t* out) {
    constexpr int ONE_BY_ONE_BELOW = 24;
    if (n >= ONE_BY_ONE_BELOW) {
        host::indices_to_xrgb(indices, static_cast<std::size_t>(n), colours, out);
        return;
    }
    for (int i = 0; i < n; ++i) out[i] = colours[indices[i] & 15];
}

bool same8(const std::uint8_t* a, const std::uint8_t* b) {
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    return x == y;
}

// Changed pixels this close together in a row are drawn as one run:
// another run costs about as much as drawing these few.
constexpr int SOURCE_GAP_JOINED = 16;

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

void PictureScaler::Spans::add(Span s, int gap) {
    if (s.empty()) return;
    if (count > 0 && (s.begin - at[count - 1].end < gap || count == MOST)) {
        at[count - 1].end = std::max(at[count - 1].end, s.end);
        return;
    }
    at[count++] = s;
}

void PictureScaler::Spans::both(const Spans& a, const Spans& b, Spans& out) {
    out.count = 0;
    int i = 0;
    int j = 0;
    while (i < a.count || j < b.count) {
        const bool from_a = j == b.count || (i < a.count && a.at[i].begin <= b.at[j].begin);
        out.add(from_a ? a.at[i++] : b.at[j++], 1);
    }
}

void PictureScaler::Spans::assign(const Spans& o) {
    count = o.count;
    for (int i = 0; i < count; ++i) at[i] = o.at[i];
}

bool PictureScaler::Spans::operator==(const Spans& o) const {
    return count == o.count && std::equal(at.begin(), at.begin() + count, o.at.begin());
}

void PictureScaler::set_sizes(Size frame, Size target) {
    if (frame == frame_ && target == target_) return;
    frame_ = frame;
    target_ = target;
    across_ = scale_axis(frame.w, target.w);
    down_ = scale_axis(frame.h, target.h);
    repeat_ = repeat_factor(across_, frame.w);
    columns_of_.assign(static_cast<std::size_t>(frame.w), Span{target.w, 0});
    for (int j = 0; j < target.w; ++j) {
        const auto k = static_cast<std::size_t>(j);
        for (const int x : {across_.first[k], across_.weight[k] != 0 ? across_.second[k] : -1}) {
            if (x < 0) continue;
            Span& c = columns_of_[static_cast<std::size_t>(x)];
            c.begin = std::min(c.begin, j);
            c.end = std::max(c.end, j + 1);
        }
    }
    for (Expanded& e : cache_) {
        e.source.assign(static_cast<std::size_t>(frame.w), 0);
        e.pixels.assign(static_cast<std::size_t>(target.w), 0);
    }
    blend_row_.assign(static_cast<std::size_t>(frame.w), 0);
    blend_line_.assign(static_cast<std::size_t>(target.w), 0);
}

PictureScaler::Span PictureScaler::source_of(Span span) const {
    const auto last = static_cast<std::size_t>(span.end - 1);
    const int end = across_.weight[last] != 0 ? across_.second[last] : across_.first[last];
    return {across_.first[static_cast<std::size_t>(span.begin)], end + 1};
}

const PictureScaler::Expanded& PictureScaler::expanded(const std::uint8_t* pixels,
                                                       const XrgbPalette& colours, int row,
                                                       Span span) {
    // The two rows kept are the two last asked for: a blended line asks for
    // both of its rows in turn, and the first must still be there.
    Expanded* found = nullptr;
    for (int i = 0; i < 2; ++i)
        if (cache_[i].row == row) {
            found = &cache_[i];
            last_used_ = i;
        }
    if (found == nullptr) {
        last_used_ ^= 1;
        found = &cache_[last_used_];
        found->row = row;
        found->valid = {};
    }
    Expanded& e = *found;
    if (!e.valid.empty()) {
        if (e.valid.begin <= span.begin && span.end <= e.valid.end) return e;
        // What is valid stays so where it touches the new part; a part
        // apart from it is drawn on its own, without the columns between.
        if (span.begin <= e.valid.end && e.valid.begin <= span.end)
            span = {std::min(span.begin, e.valid.begin), std::max(span.end, e.valid.end)};
    }
    e.valid = span;
    // The row in 32-bit colour first (a table look-up many pixels at a
    // time), then widened to the target.
    const Span from = source_of(span);
    const std::uint8_t* src = pixels + static_cast<std::size_t>(row) * frame_.w;
    const std::uint32_t* line = e.source.data();
    convert(src + from.begin, from.end - from.begin, colours, e.source.data() + from.begin);
    if (repeat_ > 0) {
        repeat_pixels(line + from.begin, from.end - from.begin, repeat_,
                      e.pixels.data() + static_cast<std::ptrdiff_t>(from.begin) * repeat_);
        return e;
    }
    for (int j = span.begin; j < span.end; ++j) {
        const auto x = static_cast<std::size_t>(j);
        const std::uint32_t a = line[across_.first[x]];
        e.pixels[x] =
            across_.weight[x] == 0 ? a : blend(a, line[across_.second[x]], across_.weight[x]);
    }
    return e;
}

void PictureScaler::blended(const Expanded& a, const Expanded& b, std::uint32_t weight, Span span,
                            std::uint32_t* line) {
    if (repeat_ > 0) {
        // Blending before widening gives the same pixels, a repeat_-th of the work.
        const Span from = source_of(span);
        const int n = from.end - from.begin;
        blend_rows(a.source.data() + from.begin, b.source.data() + from.begin, weight, n,
                   blend_row_.data() + from.begin);
        repeat_pixels(blend_row_.data() + from.begin, n, repeat_,
                      line + static_cast<std::ptrdiff_t>(from.begin) * repeat_);
    } else {
        blend_rows(a.pixels.data() + span.begin, b.pixels.data() + span.begin, weight,
                   span.end - span.begin, line + span.begin);
    }
}

template <typename SpansOf>
std::vector<PixelRect> PictureScaler::scale_lines(const std::uint8_t* pixels,
                                                  const XrgbPalette& colours, std::uint32_t* out,
                                                  int pitch, SpansOf spans_of) {
    std::vector<PixelRect> written;
    // Each frame brings new pixels.
    for (Expanded& e : cache_) e.row = -1;
    // The line above, when written now: kept outside the window's pixels,
    // where the lines that repeat it copy it from.
    const std::uint32_t* previous = nullptr;
    Spans previous_spans;
    for (int y = 0; y < target_.h; ++y) {
        const std::size_t k = static_cast<std::size_t>(y);
        // Where rows are widened by whole pixels, every span is of whole
        // source pixels already (columns_of_ gives them so).
        const Spans& spans = spans_of(k);
        if (spans.count == 0) {
            previous = nullptr;
            continue;
        }
        const bool same = previous != nullptr && spans == previous_spans;
        const bool repeated = same && down_.first[k] == down_.first[k - 1] &&
                              down_.second[k] == down_.second[k - 1] &&
                              down_.weight[k] == down_.weight[k - 1];
        for (int i = 0; i < spans.count; ++i) {
            const Span span = spans.at[i];
            if (same)
                ++written[written.size() - static_cast<std::size_t>(spans.count - i)].h;
            else
                written.push_back({span.begin, y, span.end - span.begin, 1});
            if (!repeated) {
                if (down_.weight[k] == 0) {
                    previous = expanded(pixels, colours, down_.first[k], span).pixels.data();
                } else {
                    const Expanded& a = expanded(pixels, colours, down_.first[k], span);
                    const Expanded& b = expanded(pixels, colours, down_.second[k], span);
                    blended(a, b, down_.weight[k], span, blend_line_.data());
                    previous = blend_line_.data();
                }
            }
            copy_line(out + static_cast<std::ptrdiff_t>(y) * pitch + span.begin,
                      previous + span.begin, static_cast<std::size_t>(span.end - span.begin));
        }
        previous_spans.assign(spans);
    }
    copies_done();
    return written;
}

void PictureScaler::scale(const std::uint8_t* pixels, Size frame, const XrgbPalette& colours,
                          Size target, std::uint32_t* out, int pitch) {
    if (frame.w <= 0 || frame.h <= 0 || target.w <= 0 || target.h <= 0) return;
    set_sizes(frame, target);
    Spans whole;
    whole.add({0, target.w}, 1);
    scale_lines(pixels, colours, out, pitch, [&](std::size_t) -> const Spans& { return whole; });
}

std::vector<PixelRect> PictureScaler::scale_changes(const std::uint8_t* pixels,
                                                    const std::uint8_t* shown, Size frame,
                                                    const XrgbPalette& colours, Size target,
                                                    std::uint32_t* out, int pitch) {
    if (frame.w <= 0 || frame.h <= 0 || target.w <= 0 || target.h <= 0) return {};
    set_sizes(frame, target);
    // The target columns that show each row's changed pixels.
    changed_.assign(static_cast<std::size_t>(frame.h), Spans{});
    const auto width = static_cast<std::size_t>(frame.w);
    for (std::size_t r = 0; r < changed_.size(); ++r) {
        const std::uint8_t* now = pixels + r * width;
        const std::uint8_t* before = shown + r * width;
        // The runs of changed pixels, eight compared at a time.
        Spans runs;
        for (int x = 0; x < frame.w; x += 8) {
            const int n = std::min(8, frame.w - x);
            if (n == 8 ? same8(now + x, before + x)
                       : std::memcmp(now + x, before + x, static_cast<std::size_t>(n)) == 0)
                continue;
            int begin = x;
            while (now[begin] == before[begin]) ++begin;
            int end = x + n;
            while (now[end - 1] == before[end - 1]) --end;
            runs.add({begin, end}, SOURCE_GAP_JOINED);
        }
        for (int i = 0; i < runs.count; ++i) {
            // A picture shrunk below its size may show some pixels nowhere.
            Span columns{target.w, 0};
            for (int x = runs.at[i].begin; x < runs.at[i].end; ++x) {
                const Span c = columns_of_[static_cast<std::size_t>(x)];
                if (c.empty()) continue;
                columns.begin = std::min(columns.begin, c.begin);
                columns.end = std::max(columns.end, c.end);
            }
            changed_[r].add(columns, 1);
        }
    }
    return scale_lines(pixels, colours, out, pitch, [&](std::size_t k) -> const Spans& {
        const Spans& spans = changed_[static_cast<std::size_t>(down_.first[k])];
        if (down_.weight[k] == 0) return spans;
        Spans::both(spans, changed_[static_cast<std::size_t>(down_.second[k])], both_);
        return both_;
    });
}

void scale_picture(const std::uint8_t* pixels, Size frame, const XrgbPalette& colours, Size target,
                   std::uint32_t* out, int pitch) {
    PictureScaler scaler;
    scaler.scale(pixels, frame, colours, target, out, pitch);
}

} // namespace host
