#include "host/files/dumps.h"
#include "host/files/png_writer.h"
#include "host/state/state_dump.h"

#include "PROGRAMS/demo.h"
#include "PROGRAMS/program.h"
#include "support/json_reader.h"
#include "support/png_reader.h"
#include "support/temp_dir.h"
#include "support/test_machine.h"
#include "vga/vga.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

TEST(StateJson, ReadsBackAsTheDocumentedSchema) {
    host::StateDump state;
    state.mode = 0x12;
    state.bytes_per_line = 120;
    state.frames = 18446744073709551615ULL;
    state.start_address = 65535;
    state.pel_panning = 7;
    state.slugs = {{9, 301, 4, 5, 4, 3, 3}, {-32768, 32767, 15, 0, 8, 40, 1}};

    const auto doc = test_json::parse(host::state_json(state));
    ASSERT_TRUE(doc) << host::state_json(state);
    EXPECT_EQ(doc->keys,
              (std::vector<std::string>{"mode", "bytes_per_line", "frames", "view", "slugs"}));
    EXPECT_EQ((*doc)["mode"].integer(), 18);
    EXPECT_EQ((*doc)["bytes_per_line"].integer(), 120);
    EXPECT_EQ((*doc)["frames"].unsigned_integer(), 18446744073709551615ULL);
    EXPECT_EQ((*doc)["view"].keys, (std::vector<std::string>{"start_address", "pel_panning"}));
    EXPECT_EQ((*doc)["view"]["start_address"].integer(), 65535);
    EXPECT_EQ((*doc)["view"]["pel_panning"].integer(), 7);
    const auto& slugs = (*doc)["slugs"];
    ASSERT_EQ(slugs.array.size(), 2U);
    EXPECT_EQ(slugs[0].keys, (std::vector<std::string>{"x", "y", "color", "direction", "collision",
                                                       "queue_head", "queue_tail"}));
    EXPECT_EQ(slugs[0]["x"].integer(), 9);
    EXPECT_EQ(slugs[0]["y"].integer(), 301);
    EXPECT_EQ(slugs[0]["color"].integer(), 4);
    EXPECT_EQ(slugs[0]["direction"].integer(), 5);
    EXPECT_EQ(slugs[0]["collision"].integer(), 4);
    EXPECT_EQ(slugs[0]["queue_head"].integer(), 3);
    EXPECT_EQ(slugs[0]["queue_tail"].integer(), 3);
    EXPECT_EQ(slugs[1]["x"].integer(), -32768);
    EXPECT_EQ(slugs[1]["y"].integer(), 32767);
    EXPECT_EQ(slugs[1]["queue_head"].integer(), 40);

    state.slugs.clear();
    const auto empty = test_json::parse(host::state_json(state));
    ASSERT_TRUE(empty);
    EXPECT_EQ((*empty)["slugs"].type, test_json::Value::Type::Array);
    EXPECT_TRUE((*empty)["slugs"].array.empty());
}

TEST(VramImage, FourPlanesOneAfterTheOtherPlaneZeroFirst) {
    pc::VideoMemory memory;
    // One byte per plane, at offsets that tell the planes apart. Offset o of plane p belongs at p
    // * 65536 + o: 1234h in plane 2 is byte 131072 + 4660 = 135732, and FFFFh in plane 3 is the
    // last byte of the image.
    memory.set_plane(0, 0x0000, 0x11);
    memory.set_plane(1, 0x0000, 0x22);
    memory.set_plane(2, 0x1234, 0x33);
    memory.set_plane(3, 0xFFFF, 0x44);
    const auto image = host::vram_image(memory);
    ASSERT_EQ(image.size(), 4U * 65536U);
    EXPECT_EQ(image[0], 0x11);
    EXPECT_EQ(image[65536], 0x22);
    EXPECT_EQ(image[2 * 65536 + 0x1234], 0x33);
    EXPECT_EQ(image[4 * 65536 - 1], 0x44);
    // Exactly four bytes may be set. This catches a plane copied twice, and it relies on a new
    // VideoMemory reading as zero.
    std::size_t nonzero = 0;
    for (unsigned char b : image) nonzero += b != 0;
    EXPECT_EQ(nonzero, 4U);
}

// Builds a frame whose pixels stay within 0 to 15. The row number i / width is added because 320 *
// 5 is a multiple of 16: without it every row of a 320-wide frame would be the same and a mixed-up
// row would go unseen. Palette entry 1 is (17, 254, 3), so swapped channels show as well.
pc::Frame small_frame(int width, int height) {
    pc::Frame frame;
    frame.width = width;
    frame.height = height;
    for (int i = 0; i < width * height; ++i)
        frame.pixels.push_back(static_cast<std::uint8_t>((i * 5 + i / width) % 16));
    for (int i = 0; i < 16; ++i)
        frame.palette[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i * 17),
                                                      static_cast<std::uint8_t>(255 - i),
                                                      static_cast<std::uint8_t>(i * 3)};
    return frame;
}

TEST(PngWriter, A4BitPaletteImageThatReadsBackPixelForPixel) {
    test::TempDir dir;
    // At 4 bits a pixel two pixels share a byte. Width 320 fills 160 whole bytes, while widths 5
    // and 1 leave half of each row's last byte unused, which the reader must not take for a pixel.
    for (const auto& [w, h] : {std::pair{320, 200}, {5, 3}, {1, 1}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const pc::Frame frame = small_frame(w, h);
        std::string error;
        const auto png = host::encode_png(frame, error);
        ASSERT_TRUE(png) << error;
        const std::string path = dir.file("f.png");
        // The stream is a temporary, destroyed at the end of this statement. That flushes and
        // closes the file before it is read back, and opening it again in the next round cuts off
        // the larger picture before it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(png->data()),
                   static_cast<std::streamsize>(png->size()));

        const auto image = test_png::read_file(path);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, w);
        EXPECT_EQ(image->height, h);
        EXPECT_EQ(image->bit_depth, 4);
        EXPECT_EQ(image->color_type, PNG_COLOR_TYPE_PALETTE);
        ASSERT_EQ(image->palette.size(), 16U);
        for (int i = 0; i < 16; ++i) {
            const auto& c = frame.palette[static_cast<std::size_t>(i)];
            EXPECT_EQ(image->palette[static_cast<std::size_t>(i)],
                      (std::array<unsigned char, 3>{c.r, c.g, c.b}));
        }
        EXPECT_TRUE(image->pixels ==
                    std::vector<unsigned char>(frame.pixels.begin(), frame.pixels.end()));
    }
}

TEST(PngWriter, AFrameWithoutAPictureIsRefused) {
    std::string error;
    pc::Frame frame;
    EXPECT_FALSE(host::encode_png(frame, error));
    EXPECT_FALSE(error.empty());
    // Now the size is given but one of the 16 pixels is missing. The pixel count has to match
    // width times height, or the last row would be read past its end. The error text still holds
    // the first refusal, so just the result is checked.
    frame = small_frame(4, 4);
    frame.pixels.pop_back();
    EXPECT_FALSE(host::encode_png(frame, error));
}

// The demo's state in a machine of its own: mode 0Dh, the widened line, a
// view, and two slugs in the table.
class StateDumpOnAMachine : public ::testing::Test {
protected:
    // The order matters: the line length is set after the mode, since a mode set programs the line
    // length too, and before the view, whose start address is computed from it. The reset comes
    // first because the program's globals outlive a test.
    void SetUp() override {
        RESETPROGRAMSTATE();
        SETMODE(0x0D);
        SETLINELENGTH(80);
        SETVIEWPOSITION(13, 7); // start 7 * 80 + 1 = 561, pan 5
        SCREENMODE = 0x0D;
        // The table is used from entry 1, so a count of 2 means BALLS[1] and BALLS[2], which come
        // out as slugs[0] and slugs[1].
        BALLPTR = 2;
        BALLS[1].X = 100;
        BALLS[1].Y = -5;
        BALLS[1].COLOR = 4;
        BALLS[1].DIRECTION = 7;
        BALLS[1].COLLISION = 8;
        BALLS[1].QUEUEHEAD = 3;
        BALLS[1].QUEUETAIL = 2;
        BALLS[2].X = 639;
        BALLS[2].Y = 799;
        BALLS[2].COLOR = 15;
        // Colour 1 along the top-left of the virtual screen.
        HLIN(0, 0, 639, 1);
        // At 80 bytes a line the virtual screen is 640 pixels wide, and 800 rows take 64000 bytes,
        // which still fits a 64 KB plane.
        VLIN(0, 0, 799, 1);
    }
    // Runs even after a failed assertion in a test, so the globals set above do not reach the next
    // one.
    void TearDown() override { RESETPROGRAMSTATE(); }

    // For the tests that compare with the adapter's own scan-out; outlives
    // the machine.
    test::ScanningDisplay scanning;
    test::TestMachine pc;
};

TEST_F(StateDumpOnAMachine, TheSnapshotTakesTheProgramsGlobalsAndTheLastViewWritten) {
    const host::StateDump state = host::capture_state_dump(pc.machine, host::program_view());
    EXPECT_EQ(state.mode, 13);
    EXPECT_EQ(state.bytes_per_line, 80);
    EXPECT_EQ(state.start_address, 561);
    EXPECT_EQ(state.pel_panning, 5);
    EXPECT_EQ(state.frames, pc.machine.keyboard().negative_key_tests());
    ASSERT_EQ(state.slugs.size(), 2U);
    EXPECT_EQ(state.slugs[0].x, 100);
    EXPECT_EQ(state.slugs[0].y, -5);
    EXPECT_EQ(state.slugs[0].color, 4);
    EXPECT_EQ(state.slugs[0].direction, 7);
    EXPECT_EQ(state.slugs[0].collision, 8);
    EXPECT_EQ(state.slugs[0].queue_head, 3);
    EXPECT_EQ(state.slugs[0].queue_tail, 2);
    EXPECT_EQ(state.slugs[1].x, 639);
    EXPECT_EQ(state.slugs[1].color, 15);
}

TEST_F(StateDumpOnAMachine, AllThreeFilesAreWrittenAndReadBack) {
    test::TempDir dir;
    host::EndOfDemoDumps dumps({dir.file("v.bin"), dir.file("s.json"), dir.file("shot.png")});
    std::ostringstream errors;
    dumps.write(pc.machine, errors);
    EXPECT_FALSE(dumps.failed());
    EXPECT_EQ(errors.str(), "");

    const std::string vram = test::file_contents(dir.file("v.bin"));
    ASSERT_EQ(vram.size(), 4U * 65536U);
    // Colour 1 is plane 0 alone: the top line is FFh in plane 0, 0 elsewhere.
    EXPECT_EQ(static_cast<unsigned char>(vram[40]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(vram[65536 + 40]), 0x00);
    EXPECT_EQ(static_cast<unsigned char>(vram[80 * 100]), 0x80); // the left edge, row 100

    const auto doc = test_json::parse(test::file_contents(dir.file("s.json")));
    ASSERT_TRUE(doc);
    EXPECT_EQ((*doc)["view"]["start_address"].integer(), 561);
    EXPECT_EQ((*doc)["slugs"].array.size(), 2U);

    // The screenshot is the picture at the mode's own resolution with the
    // default palette.
    const auto image = test_png::read_file(dir.file("shot.png"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 320);
    EXPECT_EQ(image->height, 200);
    ASSERT_EQ(image->palette.size(), 16U);
    EXPECT_EQ(image->palette[1], (std::array<unsigned char, 3>{0x00, 0x00, 0xAA}));
    EXPECT_EQ(image->palette[15], (std::array<unsigned char, 3>{0xFF, 0xFF, 0xFF}));
    const pc::Frame& expected =
        pc.vga().has_frame() ? pc.vga().last_frame() : pc.vga().picture_now();
    EXPECT_TRUE(image->pixels ==
                std::vector<unsigned char>(expected.pixels.begin(), expected.pixels.end()));
}

TEST_F(StateDumpOnAMachine, ThePictureNowFollowsTheLatchedView) {
    pc.vga().set_display(&scanning);
    // The view (13, 7) is latched at the next retrace; wait for it.
    pc.clock.wait_until(pc.clock.now_ticks() + 2 * pc.vga().timing().frame_ticks());
    pc.vga().catch_up();
    ASSERT_EQ(pc.vga().latched_start_address(), 561);
    ASSERT_EQ(pc.vga().latched_pel_panning(), 5);
    const pc::Frame frame = pc.vga().picture_now();
    ASSERT_EQ(frame.width, 320);
    ASSERT_EQ(frame.height, 200);
    // The view starts at x = 13, y = 7: the left border (x = 0) is off screen,
    // the top border (y = 0) too, so the picture is black...
    for (std::uint8_t p : frame.pixels) ASSERT_EQ(p, 0);
    // ...and it matches the adapter's own scan-out of the same view.
    ASSERT_TRUE(pc.vga().has_frame());
    EXPECT_TRUE(pc.vga().last_frame().pixels == frame.pixels);
    EXPECT_EQ(pc.vga().last_frame().palette, frame.palette);

    SETVIEWPOSITION(0, 0);
    pc.clock.wait_until(pc.clock.now_ticks() + 2 * pc.vga().timing().frame_ticks());
    pc.vga().catch_up();
    const pc::Frame corner = pc.vga().picture_now();
    EXPECT_EQ(corner.pixels[0], 1);
    EXPECT_EQ(corner.pixels[319], 1);       // top border
    EXPECT_EQ(corner.pixels[199 * 320], 1); // left border
    EXPECT_EQ(corner.pixels[100 * 320 + 5], 0);
    EXPECT_TRUE(pc.vga().last_frame().pixels == corner.pixels);
}

TEST_F(StateDumpOnAMachine, AFileThatCannotBeWrittenIsReportedAndTheOthersStillWritten) {
    test::TempDir dir;
    const std::string gone = dir.file("gone/s.json"); // its directory vanished after the check
    host::EndOfDemoDumps dumps({dir.file("v.bin"), gone, "/dev/full"});
    std::ostringstream errors;
    dumps.write(pc.machine, errors);
    EXPECT_TRUE(dumps.failed());
    EXPECT_NE(errors.str().find("vgapan: --dump-state: cannot write '" + gone + "'"),
              std::string::npos)
        << errors.str();
    EXPECT_NE(errors.str().find("vgapan: --screenshot: cannot write '/dev/full'"),
              std::string::npos)
        << errors.str();
    EXPECT_EQ(fs::file_size(dir.file("v.bin")), 4U * 65536U);
    EXPECT_FALSE(fs::exists(gone));
}

} // namespace
