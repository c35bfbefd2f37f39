// Sixel pictures as a terminal shows them: every update decoded onto a model
// screen, which must then hold the frame scaled to the picture, whether the
// update was the whole picture or only the cells that changed.
#include "host/terminal/frame_encoder.h"
#include "host/terminal/pixel_picture.h"
#include "host/terminal/sixel_encoder.h"
#include "host/terminal/sixel_model.h"
#include "host/terminal/sixel_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <random>
#include <set>

namespace {

using host::CellPixels;
using host::PixelLayout;
using host::TerminalSize;
using test_terminal::SixelScreen;

bool near(pc::Rgb a, pc::Rgb b) {
    // Sixel colours are whole percents: rounded there and back, within 2.
    return std::abs(a.r - b.r) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.b - b.b) <= 2;
}

pc::Palette16 test_palette(unsigned seed) {
    pc::Palette16 palette{};
    std::mt19937 random(seed);
    for (pc::Rgb& c : palette)
        c = {static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
             static_cast<std::uint8_t>(random())};
    return palette;
}

// As the demo draws: a plain ground, a border, a diagonal and a few blobs.
pc::Frame demo_like_frame(int width, int height) {
    pc::Frame f;
    f.width = width;
    f.height = height;
    f.palette = test_palette(7);
    f.pixels.assign(static_cast<std::size_t>(width * height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t& p = f.pixels[static_cast<std::size_t>(y * width + x)];
            if (x == 0 || y == 0 || x == width - 1 || y == height - 1) p = 15;
            if (x == y) p = 14;
        }
    return f;
}

// A box at frame rows [top, top + rows): its top and left edge in `edge`,
// the rest in `inside`.
void draw_blob(pc::Frame& f, int left, int top, int columns, int rows, std::uint8_t edge,
               std::uint8_t inside) {
    for (int y = top; y < top + rows; ++y)
        for (int x = left; x < left + columns; ++x)
            f.pixels[static_cast<std::size_t>(y * f.width + x)] =
                y == top || x == left ? edge : inside;
}

// The picture's pixels on the screen are the frame scaled; problems say
// where not.
void expect_shows(const SixelScreen& screen, const PixelLayout& l, const pc::Frame& f) {
    ASSERT_TRUE(screen.problems.empty()) << screen.problems.front();
    std::vector<std::uint8_t> scaled;
    host::scale_frame(f, l.width, l.height, scaled);
    const int left = l.left * screen.cell_width;
    const int top = l.top * screen.cell_height;
    for (int y = 0; y < l.height; ++y)
        for (int x = 0; x < l.width; ++x) {
            ASSERT_TRUE(screen.was_shown(left + x, top + y)) << x << ',' << y;
            const pc::Rgb want = f.palette[scaled[static_cast<std::size_t>(y * l.width + x)]];
            ASSERT_TRUE(near(screen.at(left + x, top + y), want)) << x << ',' << y;
        }
}

TEST(SixelWriter, DecodesToTheFrameScaledAtEverySize) {
    // One to one, enlarged, reduced, mode 0Dh stretched, odd sizes whose
    // last band is partly used, a single pixel; frames of random pixels, so
    // that every band holds every colour.
    const struct {
        int frame_width, frame_height, width, height;
    } cases[] = {
        {640, 480, 640, 480}, {640, 350, 1040, 780}, {640, 480, 293, 220},
        {320, 200, 800, 600}, {33, 25, 7, 13},       {5, 3, 1, 1},
    };
    std::mt19937 random(11);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        pc::Frame f;
        f.width = c.frame_width;
        f.height = c.frame_height;
        f.palette = test_palette(3);
        f.pixels.resize(static_cast<std::size_t>(f.width * f.height));
        for (std::uint8_t& p : f.pixels) p = static_cast<std::uint8_t>(random() % 16);
        host::SixelWriter writer;
        writer.scale(f.width, f.height, c.width, c.height);
        std::string out = "before";
        writer.append(f, {0, 0, c.width, c.height}, out);
        ASSERT_EQ(out.rfind("before", 0), 0u); // appended
        // 7-bit controls only: a UTF-8 terminal takes no C1 bytes.
        for (const char ch : out) ASSERT_LT(static_cast<unsigned char>(ch), 0x80);

        const test_terminal::SixelPicture p = test_terminal::decode_sixel(out);
        ASSERT_TRUE(p.problems.empty()) << p.problems.front();
        ASSERT_EQ(p.width, c.width);
        ASSERT_EQ(p.height, c.height);
        EXPECT_EQ(p.background, 1);
        std::vector<std::uint8_t> scaled;
        host::scale_frame(f, c.width, c.height, scaled);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const std::size_t at = static_cast<std::size_t>(y * c.width + x);
                ASSERT_TRUE(p.painted[at]) << x << ',' << y;
                ASSERT_TRUE(near(p.at(x, y), f.palette[scaled[at]])) << x << ',' << y;
            }
    }
}

TEST(SixelWriter, AnAreaDefinesOnlyTheColoursItPaints) {
    pc::Frame f = demo_like_frame(640, 350);
    draw_blob(f, 300, 200, 40, 20, 3, 11);
    draw_blob(f, 100, 10, 20, 10, 6, 7);
    host::SixelWriter writer;
    writer.scale(640, 350, 640, 350);
    std::string out;
    writer.append(f, {150, 190, 400, 230}, out);
    const test_terminal::SixelPicture p = test_terminal::decode_sixel(out);
    ASSERT_TRUE(p.problems.empty()) << p.problems.front();
    ASSERT_EQ(p.width, 250);
    ASSERT_EQ(p.height, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 250; ++x)
            ASSERT_TRUE(
                near(p.at(x, y),
                     f.palette[f.pixels[static_cast<std::size_t>((190 + y) * 640 + 150 + x)]]))
                << x << ',' << y;
    // The ground, the diagonal, the blob's two colours; not the border,
    // which lies outside, nor the other blob's, which lies above.
    std::set<int> defined;
    for (std::size_t at = out.find('#'); at != std::string::npos; at = out.find('#', at + 1)) {
        const std::size_t end = out.find_first_not_of("0123456789", at + 1);
        if (out[end] == ';') defined.insert(std::atoi(out.c_str() + at + 1));
    }
    EXPECT_EQ(defined, (std::set<int>{0, 3, 11, 14}));
}

// A run of updates on one screen, each step changing the frame or the
// terminal; after each the screen must show the frame, and the update must
// be the images expected.
TEST(SixelEncoder, TheScreenShowsTheFrameAfterEveryUpdate) {
    constexpr CellPixels cell{10, 20};
    // 104 × 45 cells: a picture of 1040 × 780, on rows 2 to 40. Frame pixel
    // (x, y) of mode 10h shows at picture pixels from (x × 1.625, y × 2.23);
    // cells are 10 × 20.
    constexpr TerminalSize terminal{104, 45};
    enum class Sent { Nothing, Cleared, Whole, Cells };
    struct Step {
        const char* name;
        void (*change)(pc::Frame&);
        TerminalSize size;
        bool invalidate;
        Sent sent;
        // For Cells: each image's cell in the picture, and its size in pixels.
        std::vector<SixelScreen::Placed> images;
    };
    const Step steps[] = {
        {"first", [](pc::Frame&) {}, terminal, false, Sent::Cleared, {}},
        {"the same pixels in a later frame",
         [](pc::Frame& f) { ++f.number; },
         terminal,
         false,
         Sent::Nothing,
         {}},
        // Frame columns 200 to 229 are cell columns 32 to 37; rows 100 to 104
        // cell row 11.
        {"a blob within a row of cells",
         [](pc::Frame& f) { draw_blob(f, 200, 100, 30, 5, 2, 10); },
         terminal,
         false,
         Sent::Cells,
         {{11, 32, 60, 20}}},
        // Columns 400 to 449 are cells 65 to 73; rows 200 to 229 cell rows 22
        // to 25.
        {"a blob across rows of cells, another erased",
         [](pc::Frame& f) {
             draw_blob(f, 200, 100, 30, 5, 0, 0);
             draw_blob(f, 400, 200, 50, 30, 4, 12);
         },
         terminal,
         false,
         Sent::Cells,
         {{11, 32, 60, 20}, {22, 65, 90, 80}}},
        // Frame rows 5, 20 and 60 show on cell rows 0, 2 and 6; columns 50 to
        // 59 on cells 8 and 9.
        {"rows of cells one apart go as one image, further apart as two",
         [](pc::Frame& f) {
             for (const int row : {5, 20, 60}) draw_blob(f, 50, row, 10, 1, 5, 5);
         },
         terminal,
         false,
         Sent::Cells,
         {{0, 8, 20, 60}, {6, 8, 20, 20}}},
        // Frame row 300 is cell row 33. Columns 50 to 59 are cells 8 and 9,
        // 86 to 91 cell 14: four cells apart. Columns 300 to 309 are cells 48
        // to 50, 345 to 350 cell 56: five apart.
        {"columns of cells four apart go as one image, further apart as two",
         [](pc::Frame& f) {
             draw_blob(f, 50, 300, 10, 1, 6, 6);
             draw_blob(f, 86, 300, 6, 1, 6, 6);
             draw_blob(f, 300, 300, 10, 1, 6, 6);
             draw_blob(f, 345, 300, 6, 1, 6, 6);
         },
         terminal,
         false,
         Sent::Cells,
         {{33, 8, 70, 20}, {33, 48, 30, 20}, {33, 56, 10, 20}}},
        // Frame column 0 is cell 0, row 150 cell row 16; column 67 is the
        // last of cell 10, row 250 cell row 27.
        {"single pixels at the edges of cells",
         [](pc::Frame& f) {
             draw_blob(f, 0, 150, 1, 1, 9, 9);
             draw_blob(f, 67, 250, 1, 1, 9, 9);
         },
         terminal,
         false,
         Sent::Cells,
         {{16, 0, 10, 20}, {27, 10, 10, 20}}},
        {"the view moved",
         [](pc::Frame& f) {
             f.start_address = static_cast<std::uint16_t>(f.start_address + 80);
             draw_blob(f, 10, 10, 10, 10, 7, 7);
         },
         terminal,
         false,
         Sent::Whole,
         {}},
        {"panned by a pixel",
         [](pc::Frame& f) { f.pel_panning = 1; },
         terminal,
         false,
         Sent::Whole,
         {}},
        {"the palette changed",
         [](pc::Frame& f) {
             f.palette[2] = {1, 2, 3};
         },
         terminal,
         false,
         Sent::Whole,
         {}},
        {"the terminal lost the picture", [](pc::Frame&) {}, terminal, true, Sent::Cleared, {}},
        // 60 × 40 cells: a picture of 600 × 450 on rows 8 to 30, its last row
        // of cells 10 pixels tall.
        {"a resize",
         [](pc::Frame& f) { draw_blob(f, 500, 300, 20, 20, 9, 1); },
         {60, 40},
         false,
         Sent::Cleared,
         {}},
        // Frame rows 340 to 349 are cell rows 21 and 22; columns 630 to 639
        // the last cell, 59.
        {"the corner after the resize",
         [](pc::Frame& f) { draw_blob(f, 630, 340, 10, 10, 1, 2); },
         {60, 40},
         false,
         Sent::Cells,
         {{21, 59, 10, 30}}},
    };

    host::SixelEncoder encoder(cell);
    pc::Frame frame = demo_like_frame(640, 350);
    std::optional<SixelScreen> screen;
    TerminalSize shown_size{};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change(frame);
        if (!screen || step.size != shown_size) {
            // The terminal's own screen of the new size: nothing of the
            // picture on it until a clear and a whole picture.
            screen.emplace(step.size.columns, step.size.rows, cell.width, cell.height);
            shown_size = step.size;
        }
        if (step.invalidate) encoder.invalidate();
        std::string out;
        encoder.encode(frame, step.size, out);
        if (step.sent == Sent::Nothing) {
            EXPECT_TRUE(out.empty());
            continue;
        }
        ASSERT_EQ(out.rfind("\x1b[?2026h", 0), 0u);
        ASSERT_TRUE(out.ends_with("\x1b[?2026l"));
        screen->update(out);
        const PixelLayout l = encoder.layout();
        EXPECT_EQ(encoder.last_was_full(), step.sent == Sent::Cleared);
        EXPECT_EQ(screen->clears, step.sent == Sent::Cleared ? 1 : 0);
        if (step.sent == Sent::Cells) {
            std::vector<SixelScreen::Placed> images;
            for (const SixelScreen::Placed& p : screen->placed)
                images.push_back({p.row - l.top, p.column - l.left, p.width, p.height});
            EXPECT_EQ(images, step.images);
        } else {
            EXPECT_EQ(screen->placed,
                      (std::vector<SixelScreen::Placed>{{l.top, l.left, l.width, l.height}}));
        }
        expect_shows(*screen, l, frame);
        if (HasFatalFailure()) return;
    }
}

TEST(SixelEncoder, IsTheSixelWayOfDrawing) {
    const auto encoder =
        host::make_frame_encoder(host::TerminalGraphics::Sixel, host::ColourDepth::TrueColour, {});
    ASSERT_NE(dynamic_cast<host::SixelEncoder*>(encoder.get()), nullptr);
    // No pixel size reported: the usual cells, 10 × 20.
    const pc::Frame frame = demo_like_frame(320, 200);
    std::string out;
    encoder->encode(frame, {80, 24}, out);
    SixelScreen screen(80, 24, host::USUAL_CELL.width, host::USUAL_CELL.height);
    screen.update(out);
    const PixelLayout layout = host::fit_pixels({80, 24}, host::USUAL_CELL, true);
    expect_shows(screen, layout, frame);

    // A frame without its pixels shows colour 0, and then a frame with them
    // is drawn whole.
    pc::Frame nothing;
    nothing.palette = frame.palette;
    for (const pc::Frame* f : {static_cast<const pc::Frame*>(&nothing), &frame}) {
        out.clear();
        encoder->encode(*f, {80, 24}, out);
        screen.update(out);
        expect_shows(screen, layout, *f);
        EXPECT_EQ(screen.placed.size(), 1u);
    }
}

} // namespace
