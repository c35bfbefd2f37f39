// Planar memory to attribute indices and indices to 32-bit pixels: the wide
// conversions against the plain per-pixel rule, on noise, at every alignment.
#include "support/test_machine.h"

#include "host/pixels/frame_pixels.h"
#include "pc/planar_pixels.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Bit (7 - x mod 8) of each plane's byte of cell x / 8 is bit p of the index.
std::uint8_t reference_index(const std::vector<std::uint32_t>& cells, int x) {
    // For x = 10 this is cell 1 and bit 5 of each plane's byte, so bits 5, 13, 21 and 29 of the
    // cell. If only 5 and 21 are set, planes 0 and 2 give index 5.
    const std::uint32_t cell = cells[static_cast<std::size_t>(x / 8)];
    std::uint8_t index = 0;
    for (int p = 0; p < 4; ++p)
        if ((cell >> (8 * p + 7 - x % 8)) & 1) index = static_cast<std::uint8_t>(index | 1 << p);
    return index;
}

TEST(PlanarToIndices, EveryStartAndLengthGivesThePixelsOfTheCells) {
    // A fixed seed gives the same noise on every run, so a failure can be repeated.
    std::mt19937 rng(11);
    std::vector<std::uint32_t> cells(16);
    for (auto& c : cells) c = rng();
    // Sixteen starts cover each of the eight bit positions in a cell twice, once with a whole cell
    // skipped. The lengths run from 0 to the last of the 128 pixels, so no read goes past the
    // cells.
    for (int first = 0; first < 16; ++first) {
        for (int count = 0; first + count <= 8 * static_cast<int>(cells.size()); ++count) {
            // A guard byte on each side must stay untouched.
            std::vector<std::uint8_t> out(static_cast<std::size_t>(count) + 2, 0xEE);
            pc::planar_to_indices(cells.data(), first, count, out.data() + 1);
            ASSERT_EQ(out.front(), 0xEE) << first << " " << count;
            ASSERT_EQ(out.back(), 0xEE) << first << " " << count;
            for (int i = 0; i < count; ++i)
                ASSERT_EQ(out[static_cast<std::size_t>(i) + 1], reference_index(cells, first + i))
                    << "first " << first << " count " << count << " pixel " << i;
        }
    }
}

TEST(ScanOut, NoiseInEveryModeAtEveryPanningAndAcrossTheWrap) {
    struct Case {
        std::uint8_t mode;
        std::uint8_t offset; // CRTC Offset: bytes per line / 2
    };
    std::mt19937 rng(5);
    for (const Case c : {Case{0x0D, 40}, Case{0x10, 60}, Case{0x12, 60}}) {
        test::ScanningDisplay scanning; // outlives the machine that shows it
        test::TestMachine t;
        t.vga().set_display(&scanning);
        t.set_mode(c.mode);
        for (auto& cell : t.vga().memory().cells) cell = rng();
        t.machine.out_word(0x3D4, static_cast<std::uint16_t>(c.offset << 8 | 0x13));
        const int bytes_per_line = 2 * c.offset;
        // The last start leaves a row running over the end of the plane.
        for (const std::uint16_t start :
             {std::uint16_t{0}, std::uint16_t{12345}, static_cast<std::uint16_t>(0x10000 - 30)}) {
            for (int pan = 0; pan < 8; ++pan) {
                SCOPED_TRACE(testing::Message()
                             << "mode " << int{c.mode} << " start " << start << " pan " << pan);
                t.machine.out_word(0x3D4, static_cast<std::uint16_t>((start & 0xFF00) | 0x0C));
                t.machine.out_word(0x3D4, static_cast<std::uint16_t>(start << 8 | 0x0D));
                (void)t.machine.in(0x3DA);
                t.machine.out(0x3C0, 0x33);
                t.machine.out(0x3C0, static_cast<std::uint8_t>(pan));
                // One retrace takes up the view, the next scans out a frame with it.
                for (int f = 0; f < 2; ++f) {
                    t.clock.wait_until(t.clock.now_ticks() + t.vga().timing().frame_ticks());
                    t.vga().catch_up();
                }
                const pc::Frame& frame = t.vga().last_frame();
                ASSERT_EQ(frame.start_address, start);
                ASSERT_EQ(frame.pel_panning, pan);
                const pc::VideoMemory& memory = t.vga().memory();
                for (int y = 0; y < frame.height; ++y) {
                    for (int x = 0; x < frame.width; ++x) {
                        ASSERT_EQ(frame.pixels[static_cast<std::size_t>(y * frame.width + x)],
                                  memory.pixel(start, bytes_per_line, x + pan, y))
                            << x << ", " << y;
                    }
                }
            }
        }
    }
}

TEST(PlanarToXrgb, LongRunsInPiecesGiveThePaletteColourOfEveryPixel) {
    std::mt19937 rng(13);
    std::vector<std::uint32_t> cells(300);
    for (auto& c : cells) c = rng();
    host::XrgbPalette palette{};
    for (std::size_t i = 0; i < palette.size(); ++i)
        palette[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 0x010203);
    for (const int first : {0, 5, 8, 13}) {
        // The longest run, 2387 pixels, ends exactly on the last of the 2400 when it starts at 13.
        for (const int count : {0, 1, 503, 504, 505, 1700, 8 * 300 - 13}) {
            // The extra last element is a guard: it must still be 7 afterwards, even for a count
            // of 0.
            std::vector<std::uint32_t> out(static_cast<std::size_t>(count) + 1, 7);
            host::planar_to_xrgb(cells.data(), first, count, palette, out.data());
            for (int i = 0; i < count; ++i)
                ASSERT_EQ(out[static_cast<std::size_t>(i)],
                          palette[reference_index(cells, first + i)])
                    << "first " << first << " count " << count << " pixel " << i;
            ASSERT_EQ(out.back(), 7u);
        }
    }
}

pc::Frame noise_frame(int width, int height) {
    std::mt19937 rng(3);
    pc::Frame f;
    f.width = width;
    f.height = height;
    // Indices above 15 as well: only their low four bits may count.
    for (int i = 0; i < width * height; ++i)
        f.pixels.push_back(static_cast<std::uint8_t>(rng() & 0x3F));
    // The three components differ in how they depend on i, so swapped channels show up in the
    // colour.
    for (int i = 0; i < 16; ++i)
        f.palette[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(16 * i),
                                                  static_cast<std::uint8_t>(255 - i),
                                                  static_cast<std::uint8_t>(i * 7)};
    return f;
}

TEST(FrameToXrgb, EachPixelIsItsPaletteColourWithTheTopByteSet) {
    const host::XrgbPalette palette = host::xrgb_palette(noise_frame(1, 1).palette);
    // Entry 0 is {0, 255, 0} and entry 15 is {240, 240, 105}, that is F0, F0 and 69 in hex, packed
    // below a top byte of FF. The palette does not depend on the frame's size, so one pixel is
    // enough here.
    EXPECT_EQ(palette[0], 0xFF00FF00u);
    EXPECT_EQ(palette[15], 0xFFF0F069u);
    // Odd sizes leave a tail after the widest steps.
    for (const int width : {1, 7, 8, 9, 31, 320, 641}) {
        const pc::Frame f = noise_frame(width, 3);
        std::vector<std::uint32_t> out(f.pixels.size());
        // Without a pitch the rows follow each other directly, so an index into out is also the
        // index into pixels.
        host::frame_to_xrgb(f, out.data());
        for (std::size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(out[i], palette[f.pixels[i] & 0x0F]) << width << " " << i;
    }
}

TEST(FrameToXrgb, RowsLandAPitchApartAndTheGapsStayUntouched) {
    const pc::Frame f = noise_frame(13, 4);
    const host::XrgbPalette palette = host::xrgb_palette(f.palette);
    constexpr int PITCH = 20;
    // Every converted pixel has FF as its top byte, so this filler cannot be mistaken for one. The
    // pitch counts pixels: 13 are written in each row and 7 must keep the filler.
    std::vector<std::uint32_t> out(PITCH * 4, 0x12345678u);
    host::frame_to_xrgb(f, out.data(), PITCH);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < PITCH; ++x) {
            const std::uint32_t want =
                x < 13 ? palette[f.pixels[static_cast<std::size_t>(y * 13 + x)] & 0x0F]
                       : 0x12345678u;
            ASSERT_EQ(out[static_cast<std::size_t>(y * PITCH + x)], want) << x << ", " << y;
        }
    }
}

} // namespace
