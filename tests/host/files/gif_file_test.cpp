// The rectangle that each GIF image after the first is cut to.
#include "host/files/gif_file.h"

#include <gtest/gtest.h>

namespace {

TEST(GifFile, ChangedRectangleBoundsEveryDifference) {
    const int w = 16, h = 8;
    std::vector<std::uint8_t> a(static_cast<std::size_t>(w * h), 0), b = a;
    EXPECT_EQ(host::changed_rect(a, b, w, h).w, 0);
    b[static_cast<std::size_t>(2 * w + 5)] = 1;
    EXPECT_EQ(host::changed_rect(a, b, w, h), (host::PixelRect{5, 2, 1, 1}));
    b[static_cast<std::size_t>(6 * w + 1)] = 3;
    b[static_cast<std::size_t>(4 * w + 15)] = 3;
    EXPECT_EQ(host::changed_rect(a, b, w, h), (host::PixelRect{1, 2, 15, 5}));
}

} // namespace
