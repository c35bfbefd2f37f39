#include "host/picture/frame_slot.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

pc::Frame frame_numbered(std::uint64_t n, std::uint8_t fill) {
    pc::Frame f;
    f.width = 16;
    f.height = 4;
    f.number = n;
    f.ticks = 1000 * n;
    f.mode = 0x12;
    f.start_address = static_cast<std::uint16_t>(80 * n);
    f.pel_panning = static_cast<int>(n % 8);
    f.bytes_per_line = 80;
    f.palette[2] = {1, 2, static_cast<std::uint8_t>(n)};
    f.pixels.assign(64, fill);
    f.pixels[static_cast<std::size_t>(n % 64)] = 15;
    return f;
}

// What of a frame the window draws from.
auto drawn_from(const pc::Frame& f) {
    return std::tie(f.number, f.ticks, f.start_address, f.pel_panning, f.palette, f.pixels);
}

TEST(WindowFrameSlot, TheWindowTakesTheNewestFrameWholeWithItsMemory) {
    host::FrameSlot slot(true);
    host::ShownFrame shown;
    EXPECT_FALSE(slot.take(shown));
    pc::VideoMemory memory;
    for (std::uint64_t n = 1; n <= 3; ++n) {
        // Two frames handed over before the window takes one: the newer counts.
        memory.cells[n] = static_cast<std::uint32_t>(n);
        slot.put(frame_numbered(2 * n - 1, 1), memory, {640, 800});
        memory.cells[100 + n] = static_cast<std::uint32_t>(n);
        const pc::Frame newest = frame_numbered(2 * n, static_cast<std::uint8_t>(n));
        slot.put(newest, memory, {640, static_cast<int>(800 + n)});
        EXPECT_TRUE(slot.pending());
        ASSERT_TRUE(slot.take(shown));
        EXPECT_FALSE(slot.pending());
        EXPECT_FALSE(slot.take(shown)); // nothing new since
        EXPECT_EQ(drawn_from(shown.frame), drawn_from(newest));
        EXPECT_EQ(shown.virtual_screen, (host::Size{640, static_cast<int>(800 + n)}));
        ASSERT_TRUE(shown.memory);
        EXPECT_EQ(shown.memory->cells, memory.cells);
    }
}

} // namespace
