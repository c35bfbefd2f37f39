// Kitty images panned on the terminal's side. A seeded run of the demo goes
// through the encoder as the display hands it over (video memory where the
// view is a rectangle of the virtual screen, the pixels where not) into a
// model of the terminal's image store, kitty's and that of a terminal that
// ignores animation frames; after every update the picture the terminal
// shows must be the frame's pixels, and only what the terminal lost, or a
// new palette, sends the virtual screen whole.
#include "host/terminal/changed_rects.h"
#include "host/terminal/kitty_encoder.h"
#include "host/terminal/kitty_model.h"
#include "host/terminal/kitty_view.h"
#include "pc/displayed_screen.h"
#include "programs/demo_machine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <ostream>
#include <tuple>
#include <vector>

namespace {

using host::CellRect;
using host::ImageRect;
using host::PictureCells;
using host::TerminalSize;

struct Recorded {
    pc::Frame frame;
    std::shared_ptr<const pc::VideoMemory> memory;
};

// Every other frame of a seeded run in mode 10h with the default answers,
// as the display draws about every other one: the view panning after the
// first slug, the slugs crawling.
const std::vector<Recorded>& demo_run() {
    static const std::vector<Recorded> frames = [] {
        std::vector<Recorded> kept;
        test::DemoMachine demo(3);
        demo.display.ask_every = 2;
        demo.display.on_present = [&](const pc::Frame& frame, const pc::VideoMemory& memory) {
            kept.push_back({frame, std::make_shared<const pc::VideoMemory>(memory)});
        };
        demo.answer("", "", "", "", "", '\r', "2");
        demo.run(200);
        return kept;
    }();
    return frames;
}

void crtc(test::TestMachine& m, std::uint8_t index, std::uint8_t value) {
    m.machine.out(0x3D4, index);
    m.machine.out(0x3D5, value);
}

// What the adapter scans out of `memory`, in the mode and line width of
// `like`, with another view and line compare.
pc::Frame scanned(const pc::Frame& like, const pc::VideoMemory& memory, std::uint16_t start,
                  int pan, int line_compare) {
    test::TestMachine m;
    m.set_mode(like.mode);
    m.vga().memory() = memory;
    crtc(m, 0x13, static_cast<std::uint8_t>(like.bytes_per_line / 2));
    crtc(m, 0x0C, static_cast<std::uint8_t>(start >> 8));
    crtc(m, 0x0D, static_cast<std::uint8_t>(start & 0xFF));
    crtc(m, 0x18, static_cast<std::uint8_t>(line_compare & 0xFF));
    crtc(m, 0x07,
         static_cast<std::uint8_t>((m.vga().crtc(0x07) & ~0x10) | (line_compare >> 4 & 0x10)));
    crtc(m, 0x09,
         static_cast<std::uint8_t>((m.vga().crtc(0x09) & ~0x40) | (line_compare >> 3 & 0x40)));
    (void)m.machine.in(0x3DA);  // the attribute flip-flop to its index
    m.machine.out(0x3C0, 0x33); // pel panning, the display left on
    m.machine.out(0x3C0, static_cast<std::uint8_t>(pan));
    m.vga().restart_frame(); // the view latched now
    pc::Frame f = m.vga().picture_now();
    f.number = like.number;
    f.ticks = like.ticks;
    return f;
}

// The picture's cells as the encoder must place it: 100 × 40 cells of
// 10 × 20 pixels hold 1000 × 750, 37.5 rows, to the nearest 38; 120 × 40
// hold 1066 × 800, 106.6 columns, to the nearest 107.
constexpr host::CellPixels CELL{10, 20};
constexpr TerminalSize SMALL{100, 40};
constexpr PictureCells SMALL_CELLS{0, 1, 100, 38};
constexpr TerminalSize LARGE{120, 40};
constexpr PictureCells LARGE_CELLS{6, 0, 107, 40};

enum class Change {
    None,
    Repeat,          // the frame before once more: nothing to send
    PanOnly,         // the view moved, video memory that of the frame before
    Palette,         // the DAC changed, from here on
    Lost,            // the terminal lost its images; the display invalidates
    Resize,          // from here on on the larger terminal
    RightEdge,       // the view's last column the line's last: still in the image
    RightEdgePanned, // and panned further: into the next line
    LastLines,       // the view's last line the plane's last whole line
    PastThePlane,    // a line further: the addresses wrap at 64 KiB
    Split,           // the line compare inside the visible lines
    PanChanged,      // the panning changed during the frame
    EdgeCells,       // changes in the cells the view shows only part of
};

struct Step {
    const char* name;
    int update;
    Change change;
    bool whole = false;     // the virtual screen's image sent whole
    bool own_image = false; // the view no rectangle of it: the frame as an image of its own
};

// The encoder as each terminal gets it: kitty's images edited in place, and
// those of a terminal that ignores the edits sent whole.
struct Terminal {
    const char* name;
    host::KittyEdits edits;
    test_terminal::KittyTerminal::Frames frames;
};

void PrintTo(const Terminal& t, std::ostream* os) {
    *os << t.name;
}

class KittyTerminals : public ::testing::TestWithParam<Terminal> {};

TEST_P(KittyTerminals, TheTerminalShowsEachFrameAndGetsOnlyWhatItLacks) {
    const Step steps[] = {
        {"the first update", 0, Change::None, true},
        {"the view moving, slugs crawling", 1, Change::None},
        {"nothing new", 6, Change::Repeat},
        {"a new palette", 10, Change::Palette, true},
        {"the view moved over what was sent", 11, Change::PanOnly},
        {"the view at the lines' right end", 14, Change::RightEdge},
        {"panned past the lines' end", 16, Change::RightEdgePanned, false, true},
        {"the same frame again", 17, Change::Repeat, false, true},
        {"back in the virtual screen", 18, Change::None},
        {"the plane's last lines", 22, Change::LastLines},
        {"past the plane's end", 24, Change::PastThePlane, false, true},
        {"back again", 25, Change::None},
        {"a split screen", 28, Change::Split, false, true},
        {"the panning changed in the frame", 29, Change::PanChanged, false, true},
        {"back once more", 30, Change::None},
        {"changes in the edge cells", 32, Change::EdgeCells},
        {"images lost", 34, Change::Lost, true},
        {"a larger terminal", 40, Change::Resize, true},
        {"a split on it", 44, Change::Split, false, true},
        {"and back on it", 45, Change::None},
    };
    const auto& run = demo_run();
    ASSERT_GE(run.size(), 60u);

    const bool edits = GetParam().edits == host::KittyEdits::RootFrame;
    host::KittyEncoder encoder(CELL, GetParam().edits);
    test_terminal::KittyTerminal terminal(GetParam().frames);
    TerminalSize size = SMALL;
    PictureCells cells = SMALL_CELLS;
    bool new_palette = false;
    pc::Frame previous;
    std::shared_ptr<const pc::VideoMemory> previous_memory;
    const Step* step = &steps[0];
    for (int update = 0; update < 60; ++update) {
        if (step + 1 < std::end(steps) && step[1].update == update) ++step;
        const bool stepped = step->update == update;
        const Change change = stepped ? step->change : Change::None;
        SCOPED_TRACE(std::string("update ") + std::to_string(update) + ", after " + step->name);

        const Recorded& at = run[static_cast<std::size_t>(update)];
        pc::Frame frame = at.frame;
        std::shared_ptr<const pc::VideoMemory> memory = at.memory;
        const pc::VirtualScreen screen = pc::virtual_screen_at(frame.bytes_per_line);
        const int line_cells = frame.bytes_per_line;
        const auto start = [&](int line, int cell) {
            return static_cast<std::uint16_t>(line * line_cells + cell);
        };
        switch (change) {
        case Change::Repeat:
            frame = previous;
            memory = previous_memory;
            break;
        case Change::PanOnly:
            memory = previous_memory;
            frame =
                scanned(previous, *memory, static_cast<std::uint16_t>(previous.start_address + 1),
                        previous.pel_panning, 1023);
            break;
        case Change::Palette:
            new_palette = true;
            break;
        case Change::Lost:
            terminal.forget();
            encoder.invalidate();
            break;
        case Change::Resize:
            size = LARGE;
            cells = LARGE_CELLS;
            break;
        case Change::RightEdge:
            frame = scanned(frame, *at.memory, start(100, line_cells - frame.width / 8), 0, 1023);
            break;
        case Change::RightEdgePanned:
            frame = scanned(frame, *at.memory, start(100, line_cells - frame.width / 8), 3, 1023);
            break;
        case Change::LastLines:
            frame = scanned(frame, *at.memory, start(screen.height - frame.height, 7), 5, 1023);
            break;
        case Change::PastThePlane:
            frame = scanned(frame, *at.memory, start(screen.height - frame.height + 1, 7), 5, 1023);
            break;
        case Change::Split:
            frame = scanned(frame, *at.memory, frame.start_address, 0, 200);
            break;
        case Change::PanChanged:
            frame.panning_uniform = false;
            break;
        case Change::EdgeCells: {
            // Panned by 5, the view shows 3 pixels of its first cell and 5
            // of the one past its last; each line's pair changed.
            auto changed = std::make_shared<pc::VideoMemory>(*memory);
            const int first = frame.start_address % line_cells;
            for (int line = 0; line < frame.height; ++line)
                for (const int cell : {first, first + frame.width / 8})
                    changed->cells[start(frame.start_address / line_cells + line, cell)] ^=
                        0x0F0F0F0Fu;
            memory = changed;
            frame = scanned(frame, *memory, frame.start_address, 5, 1023);
            break;
        }
        case Change::None:
            break;
        }
        if (new_palette && change != Change::Repeat) {
            frame.palette[0] = {0, 0, 0x55};
            frame.palette[15] = {0xFF, 0xAA, 0};
        }
        previous = frame;
        previous_memory = memory;

        std::string out;
        const bool from_memory = encoder.source(frame) == host::FrameSource::Memory;
        ASSERT_EQ(from_memory, !(stepped && step->own_image));
        if (from_memory)
            encoder.encode_from_memory(frame, *memory, size, out);
        else
            encoder.encode(frame, size, out);
        terminal.feed(out);
        ASSERT_TRUE(terminal.problems.empty()) << terminal.problems.front();
        if (change == Change::Repeat) {
            EXPECT_TRUE(out.empty());
            continue;
        }

        bool whole = false;
        bool own = false;
        bool edited = false;
        for (const auto& command : terminal.commands) {
            const bool transmitted = command.keys.at("a") == "T";
            whole |=
                transmitted && command.keys.at("i") == std::to_string(host::KITTY_SCREEN_IMAGE);
            own |= transmitted && command.keys.at("i") == std::to_string(host::KITTY_FRAME_IMAGE);
            edited |= command.keys.at("a") == "f";
        }
        EXPECT_EQ(whole, stepped && step->whole);
        EXPECT_EQ(encoder.last_was_full(), whole || own);
        if (!from_memory) {
            EXPECT_TRUE(own);
        }
        if (change == Change::PanOnly) {
            // Nothing changed where the view is: only the placement moves.
            ASSERT_EQ(terminal.commands.size(), 1u);
            EXPECT_EQ(terminal.commands[0].keys.at("a"), "p");
        }
        if (!edits) {
            EXPECT_FALSE(edited);
        }

        const test_terminal::KittyPlacement* top = terminal.top();
        ASSERT_NE(top, nullptr);
        EXPECT_EQ((PictureCells{top->column, top->row, top->columns, top->rows}), cells);
        if (edits) {
            // The frame as an image of its own only where the view is no
            // rectangle of the virtual screen, and nothing of it left after.
            EXPECT_EQ(own, !from_memory);
            EXPECT_EQ(top->image, from_memory ? host::KITTY_SCREEN_IMAGE : host::KITTY_FRAME_IMAGE);
            if (from_memory) {
                EXPECT_EQ(terminal.images.count(host::KITTY_FRAME_IMAGE), 0u);
            }
        }
        const auto shown = terminal.shown();
        ASSERT_TRUE(shown);
        ASSERT_EQ(shown->width, frame.width);
        ASSERT_EQ(shown->height, frame.height);
        for (std::size_t i = 0; i < frame.pixels.size(); ++i)
            ASSERT_EQ(shown->pixels[i], frame.palette[frame.pixels[i]])
                << "pixel " << i % 640 << ',' << i / 640;
    }

    terminal.feed(encoder.farewell());
    EXPECT_TRUE(terminal.images.empty());
    EXPECT_TRUE(terminal.placements.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Edits, KittyTerminals,
    ::testing::Values(Terminal{"Kitty", host::KittyEdits::RootFrame,
                               test_terminal::KittyTerminal::Frames::CarriedOut},
                      Terminal{"IgnoringFrames", host::KittyEdits::None,
                               test_terminal::KittyTerminal::Frames::Ignored}),
    [](const auto& test) { return std::string(test.param.name); });

// What the test above stands on: the model of a terminal that ignores the
// edits shows the picture they were meant to change, so edits sent there
// would fail it.
TEST(KittyEncoder, EditsSentToATerminalThatIgnoresThemLeaveItsPictureStale) {
    const auto& run = demo_run();
    host::KittyEncoder encoder(CELL, host::KittyEdits::RootFrame);
    test_terminal::KittyTerminal terminal(test_terminal::KittyTerminal::Frames::Ignored);
    int stale = 0;
    for (std::size_t update = 0; update < 10; ++update) {
        const Recorded& at = run[update];
        std::string out;
        encoder.encode_from_memory(at.frame, *at.memory, SMALL, out);
        terminal.feed(out);
        ASSERT_TRUE(terminal.problems.empty()) << terminal.problems.front();
        const auto shown = terminal.shown();
        ASSERT_TRUE(shown);
        bool right = true;
        for (std::size_t i = 0; i < at.frame.pixels.size() && right; ++i)
            right = shown->pixels[i] == at.frame.palette[at.frame.pixels[i]];
        stale += right ? 0 : 1;
    }
    EXPECT_GT(stale, 0);
}

TEST(KittyEncoder, TheViewIsARectangleOfTheVirtualScreenWhereTheAdapterScansItSo) {
    // Mode 10h with lines of 120 bytes: 960 × 546 pixels of virtual screen.
    pc::FrameInfo base;
    base.width = 640;
    base.height = 350;
    base.bytes_per_line = 120;
    base.line_compare = 1023;
    const auto with = [&](auto change) {
        pc::FrameInfo f = base;
        change(f);
        return f;
    };
    const struct {
        const char* name;
        pc::FrameInfo frame;
        std::optional<ImageRect> view;
    } cases[] = {
        {"the origin", base, ImageRect{0, 0, 640, 350}},
        {"line 3, cell 5, panned 6", with([](auto& f) {
             f.start_address = 3 * 120 + 5;
             f.pel_panning = 6;
         }),
         ImageRect{46, 3, 640, 350}},
        {"the lines' right end", with([](auto& f) { f.start_address = 40; }),
         ImageRect{320, 0, 640, 350}},
        {"a pixel past it", with([](auto& f) {
             f.start_address = 40;
             f.pel_panning = 1;
         }),
         std::nullopt},
        {"the plane's last whole line", with([](auto& f) { f.start_address = 196 * 120; }),
         ImageRect{0, 196, 640, 350}},
        {"a line past it", with([](auto& f) { f.start_address = 197 * 120; }), std::nullopt},
        {"the line compare at the last visible line", with([](auto& f) { f.line_compare = 349; }),
         ImageRect{0, 0, 640, 350}},
        {"one line before", with([](auto& f) { f.line_compare = 348; }), std::nullopt},
        // Mode 0Dh shows each line twice: its last line starts at scan line 398.
        {"doubled lines, the compare at the last", with([](auto& f) {
             f.width = 320;
             f.height = 200;
             f.scan_lines_per_row = 2;
             f.line_compare = 398;
         }),
         ImageRect{0, 0, 320, 200}},
        {"doubled lines, one before", with([](auto& f) {
             f.width = 320;
             f.height = 200;
             f.scan_lines_per_row = 2;
             f.line_compare = 397;
         }),
         std::nullopt},
        {"the panning changed", with([](auto& f) { f.panning_uniform = false; }), std::nullopt},
        {"no line width", with([](auto& f) { f.bytes_per_line = 0; }), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(host::view_in_virtual_screen(c.frame), c.view);
    }
}

TEST(KittyEncoder, ThePictureTakesWholeCellsNearestFourByThree) {
    const struct {
        TerminalSize size;
        host::CellPixels cell;
        PictureCells expected;
    } cases[] = {
        {SMALL, CELL, SMALL_CELLS},
        {LARGE, CELL, LARGE_CELLS},
        // 80 × 24 of 8 × 16: 640 × 384 holds 512 × 384, 64 columns.
        {{80, 24}, {8, 16}, {8, 0, 64, 24}},
        // However large the terminal, no wider than the widest picture.
        {{65535, 65535}, CELL, {32671, 32731, 192, 72}},
        {{1, 1}, CELL, {0, 0, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size.columns) + "x" + std::to_string(c.size.rows));
        EXPECT_EQ(host::picture_cells(c.size, c.cell), c.expected);
    }
}

TEST(KittyEncoder, ChangesAreGatheredIntoFewRectanglesCoveringEveryChangedCell) {
    constexpr int LINE_CELLS = 80;
    // Bands of 8 lines; joined where the union leaves at most 96 cells out.
    constexpr host::ChangeGathering GATHERING{8, 96};
    const CellRect everything{0, 0, LINE_CELLS, 65536 / LINE_CELLS};
    const struct {
        const char* name;
        std::vector<std::pair<int, int>> changed; // cell, line
        CellRect area;
        std::vector<CellRect> expected;
    } cases[] = {
        {"nothing", {}, everything, {}},
        {"one cell", {{5, 9}}, everything, {{5, 9, 1, 1}}},
        {"a block across two bands", {{5, 6}, {6, 9}}, everything, {{5, 6, 2, 4}}},
        {"near enough for one", {{5, 9}, {9, 9}}, everything, {{5, 9, 5, 1}}},
        {"far apart", {{5, 9}, {70, 300}}, everything, {{5, 9, 1, 1}, {70, 300, 1, 1}}},
        {"outside the area", {{5, 9}, {70, 300}}, {0, 0, 40, 100}, {{5, 9, 1, 1}}},
        {"the plane's last line", {{79, 818}}, everything, {{79, 818, 1, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto sent = std::make_unique<pc::VideoMemory>();
        auto now = std::make_unique<pc::VideoMemory>();
        for (const auto& [cell, line] : c.changed)
            now->cells[static_cast<std::size_t>(line * LINE_CELLS + cell)] = 0x01020408;
        auto rects = host::changed_rects(*now, *sent, LINE_CELLS, c.area, GATHERING);
        std::sort(rects.begin(), rects.end(),
                  [](const CellRect& a, const CellRect& b) { return a.line < b.line; });
        EXPECT_EQ(rects, c.expected);
    }

    // Every changed cell of a scattered pattern is in a rectangle, and the
    // rectangles are few.
    auto sent = std::make_unique<pc::VideoMemory>();
    auto now = std::make_unique<pc::VideoMemory>();
    for (int k = 0; k < 4000; ++k)
        now->cells[static_cast<std::size_t>(k * 7919 % 65520)] = static_cast<std::uint32_t>(k + 1);
    const auto rects = host::changed_rects(*now, *sent, LINE_CELLS, everything, GATHERING);
    EXPECT_LE(rects.size(), 128u);
    for (int offset = 0; offset < 65520; ++offset) {
        if (now->cells[static_cast<std::size_t>(offset)] == 0) continue;
        const int cell = offset % LINE_CELLS;
        const int line = offset / LINE_CELLS;
        ASSERT_TRUE(std::any_of(rects.begin(), rects.end(),
                                [&](const CellRect& r) {
                                    return cell >= r.cell && cell < r.cell + r.cells &&
                                           line >= r.line && line < r.line + r.lines;
                                }))
            << cell << ',' << line;
    }
}

TEST(KittyEncoder, ARectangleLeavesOutTheUnchangedPixelsAtItsEnds) {
    constexpr int LINE_CELLS = 80;
    const struct {
        const char* name;
        CellRect rect;
        std::vector<std::tuple<int, int, std::uint32_t>> changed; // cell, line, planes' bits
        host::PixelMargins expected;
    } cases[] = {
        // Pixel 3 of a cell is bit 4 of each plane's byte.
        {"one pixel", {5, 9, 1, 1}, {{5, 9, 0x00000010}}, {3, 4}},
        {"in plane 3 only", {5, 9, 1, 1}, {{5, 9, 0x10000000}}, {3, 4}},
        {"the ends of two lines", {5, 9, 3, 2}, {{5, 9, 0x40}, {7, 10, 0x02}}, {1, 1}},
        {"whole edge cells", {5, 9, 2, 1}, {{5, 9, 0x80}, {6, 9, 0x01}}, {0, 0}},
        // Nothing changed at an end (a rectangle overlapping one sent before).
        {"no change left", {5, 9, 2, 1}, {}, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto sent = std::make_unique<pc::VideoMemory>();
        auto now = std::make_unique<pc::VideoMemory>();
        for (const auto& [cell, line, bits] : c.changed)
            now->cells[static_cast<std::size_t>(line * LINE_CELLS + cell)] = bits;
        const host::PixelMargins m = host::unchanged_margins(*now, *sent, LINE_CELLS, c.rect);
        EXPECT_EQ(m.left, c.expected.left);
        EXPECT_EQ(m.right, c.expected.right);
    }
}

} // namespace
