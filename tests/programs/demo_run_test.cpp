// Longer whole runs: the same seed gives the same run, and what must always
// hold does, in every mode and for settings far outside the recommended ones.
#include "demo_machine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

using test::DemoMachine;

struct Settings {
    const char* step = "";
    const char* width = "";
    const char* height = "";
    const char* sections = "";
    const char* slugs = "";
    char traces = 'n';
    const char* mode = "";
};

std::vector<test::PresentedFrame> recorded_run(std::uint64_t seed, const Settings& s, int frames) {
    DemoMachine demo{seed};
    demo.display.hash_memory = true;
    demo.answer(s.step, s.width, s.height, s.sections, s.slugs, s.traces, s.mode);
    EXPECT_EQ(demo.run(static_cast<std::uint64_t>(frames)), 0);
    return demo.display.frames;
}

bool same_frames(const std::vector<test::PresentedFrame>& a,
                 const std::vector<test::PresentedFrame>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].memory_hash != b[i].memory_hash || a[i].start_address != b[i].start_address ||
            a[i].pel_panning != b[i].pel_panning)
            return false;
    }
    return true;
}

TEST(DemoRun, TheSameSeedGivesTheSameRunFrameAfterFrame) {
    const Settings busy{.slugs = "20", .traces = 'y'};
    const auto first = recorded_run(1234, busy, 300);
    const auto second = recorded_run(1234, busy, 300);
    ASSERT_GE(first.size(), 300U);
    EXPECT_TRUE(same_frames(first, second));
    const auto other = recorded_run(1235, busy, 300);
    EXPECT_FALSE(same_frames(first, other));
}

TEST(DemoRun, AFrameScannedOutOnlyWhenAskedIsTheFrameItWouldHaveBeen) {
    // Pixels are made only for the frames a display asks for; those must be
    // what a display asking for every frame sees, the panning latched either way.
    for (const auto latch : {pc::PanningLatch::PerFrame, pc::PanningLatch::PerLine}) {
        std::vector<pc::Frame> all;
        std::vector<pc::Frame> some;
        for (const std::uint64_t every : {1, 7}) {
            DemoMachine demo{77};
            demo.machine.vga().set_panning_latch(latch);
            demo.display.ask_every = every;
            demo.display.on_present = [&](const pc::Frame& frame, const pc::VideoMemory&) {
                if (frame.number % 7 == 0) (every == 1 ? all : some).push_back(frame);
            };
            demo.answer("3", "", "", "", "20", 'y', "1");
            ASSERT_EQ(demo.run(200), 0);
        }
        ASSERT_GE(all.size(), 25U);
        ASSERT_EQ(all.size(), some.size());
        for (std::size_t i = 0; i < all.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "frame " << all[i].number);
            EXPECT_EQ(all[i].number, some[i].number);
            EXPECT_EQ(all[i].start_address, some[i].start_address);
            EXPECT_EQ(all[i].pel_panning, some[i].pel_panning);
            EXPECT_TRUE(all[i].pixels == some[i].pixels);
        }
    }
}

TEST(DemoRun, RunningTwiceInOneProcessStartsAfresh) {
    // The slug table and the settings of a first run must not leak into a second.
    const Settings few{.slugs = "2", .mode = "2"};
    const auto fresh = recorded_run(99, few, 50);
    (void)recorded_run(7, Settings{.width = "12", .slugs = "20", .traces = 'y', .mode = "3"}, 80);
    EXPECT_TRUE(same_frames(fresh, recorded_run(99, few, 50)));
}

struct Geometry {
    int bytes, width, height, view_width, view_height;
};

Geometry geometry_of(const char* mode) {
    if (std::string(mode) == "2") return {120, 960, 540, 640, 350};
    if (std::string(mode) == "3") return {120, 960, 540, 640, 480};
    return {80, 640, 800, 320, 200};
}

// For slugs of the default size: checked on every frame scanned out, and at the end.
void check_invariants(const char* mode, const char* slugs, const char* sections, char traces,
                      std::uint64_t seed, int frames) {
    SCOPED_TRACE(testing::Message() << "mode " << mode << ", slugs " << slugs << ", sections "
                                    << sections << ", traces " << traces << ", seed " << seed);
    const Geometry g = geometry_of(mode);
    DemoMachine demo{seed};
    int bad_views = 0;
    int bad_borders = 0;
    int border_frames = 0;
    demo.display.on_present = [&](const pc::Frame& frame, const pc::VideoMemory& memory) {
        // The window always lies on the virtual screen.
        const int x = frame.start_address % g.bytes * 8 + frame.pel_panning;
        const int y = frame.start_address / g.bytes;
        if (x < 0 || x > g.width - g.view_width || y < 0 || y > g.height - g.view_height)
            ++bad_views;
        // Once drawn, the border is never painted over: default sections stay
        // two pixels clear of it; only the diagonals cross it, at the corners.
        // (The first frame of the mode shows the screen before the demo's set-up.)
        if (border_frames == 0 && test::pixel(memory, g.bytes, 1, 0) != 1) return;
        ++border_frames;
        const auto border = [&](int px, int py) {
            const int c = test::pixel(memory, g.bytes, px, py);
            const bool corner = (px == 0 || px == g.width - 1) && (py == 0 || py == g.height - 1);
            if (c != 1 && !(corner && c == 15)) ++bad_borders;
        };
        for (int px = 0; px < g.width; px += 1) {
            border(px, 0);
            border(px, g.height - 1);
        }
        for (int py = 0; py < g.height; py += 1) {
            border(0, py);
            border(g.width - 1, py);
        }
    };
    demo.answer("", "", "", sections, slugs, traces, mode);
    ASSERT_EQ(demo.run(static_cast<std::uint64_t>(frames)), 0);
    ASSERT_TRUE(demo.end);
    EXPECT_GE(border_frames, frames - 1);
    EXPECT_EQ(bad_views, 0);
    EXPECT_EQ(bad_borders, 0);
    EXPECT_EQ(demo.frames_run(), static_cast<std::uint64_t>(frames));

    // Every trail is full and its newest entry is where the slug stands.
    const int n = QUEUELENGTH == 0 ? 1 : QUEUELENGTH;
    std::set<int> colours = {0, 1, 15};
    for (int i = 1; i <= BALLPTR; ++i) {
        EXPECT_EQ(BALLS[i].QUEUEHEAD, BALLS[i].QUEUETAIL) << "slug " << i;
        const int newest = BALLS[i].QUEUEHEAD == 1 ? n : BALLS[i].QUEUEHEAD - 1;
        EXPECT_EQ(BALLS[i].QUEUE[newest].X, BALLS[i].X) << "slug " << i;
        EXPECT_EQ(BALLS[i].QUEUE[newest].Y, BALLS[i].Y) << "slug " << i;
        EXPECT_GE(BALLS[i].COLOR, 1);
        EXPECT_LE(BALLS[i].COLOR, 15);
        colours.insert(BALLS[i].COLOR);
    }

    // The last view is centred on slug 1 as far as the virtual screen allows.
    const int vx = std::clamp(BALLS[1].X - g.view_width / 2, 0, g.width - g.view_width);
    const int vy = std::clamp(BALLS[1].Y - g.view_height / 2, 0, g.height - g.view_height);
    EXPECT_EQ(demo.end->start_address, vy * g.bytes + vx / 8);
    EXPECT_EQ(demo.end->pel_panning, vx % 8);

    // Nothing but the demo's colours, and nothing beyond the virtual screen.
    int foreign = 0;
    for (int y = 0; y < g.height; ++y) {
        for (int x = 0; x < g.width; ++x)
            foreign += colours.count(test::pixel(demo.end->memory, g.bytes, x, y)) == 0;
    }
    EXPECT_EQ(foreign, 0);
    for (int offset = g.bytes * g.height; offset < 65536; ++offset) {
        ASSERT_EQ(demo.end->memory.cells[static_cast<std::size_t>(offset)], 0U)
            << "offset " << offset;
    }
}

TEST(DemoRun, InvariantsHoldInMode0Dh) {
    check_invariants("1", "20", "40", 'y', 3, 1500);
}

TEST(DemoRun, InvariantsHoldInMode10h) {
    check_invariants("2", "6", "10", 'n', 4, 1000);
}

TEST(DemoRun, InvariantsHoldInMode12h) {
    check_invariants("3", "20", "1", 'y', 5, 1000);
}

TEST(DemoRun, InvariantsHoldForOneSlugOfOneSection) {
    check_invariants("1", "1", "0", 'n', 6, 500);
}

TEST(DemoRun, OneViewChangePerFrame) {
    DemoMachine demo{17};
    demo.answer("", "", "", "", "3", 'n', "");
    demo.machine.trace().enabled = true;
    ASSERT_EQ(demo.run(25), 0);
    // Each view change ends with the pel panning index 33h written to 3C0h:
    // the main sequence's (0, 0), then one per frame.
    int views = 0;
    for (const pc::TraceEntry& e : demo.machine.trace().entries) {
        if (e.access == pc::Access::PortOut && e.address == 0x3C0 && e.value == 0x33) ++views;
    }
    EXPECT_EQ(views, 26);
}

TEST(DemoRun, CtrlBreakDuringTheDemoEndsItInTheGraphicsMode) {
    DemoMachine demo{18};
    demo.answer("", "", "", "", "", 'n', "2");
    int presented = 0;
    demo.display.on_present = [&](const pc::Frame&, const pc::VideoMemory&) {
        if (++presented == 10) pc::request_break();
    };
    EXPECT_EQ(demo.run(1000), 255);
    pc::clear_break();
    EXPECT_LT(demo.frames_run(), 1000U);
    // The return to text mode is never reached.
    EXPECT_FALSE(demo.end);
    EXPECT_EQ(demo.machine.video_mode(), 0x10);
}

TEST(DemoRun, WithoutSlugsTheViewRestsAtTheOrigin) {
    DemoMachine demo{8};
    demo.answer("", "", "", "", "0", 'n', "");
    int moved = 0;
    demo.display.on_present = [&](const pc::Frame& frame, const pc::VideoMemory&) {
        moved += frame.start_address != 0 || frame.pel_panning != 0;
    };
    ASSERT_EQ(demo.run(200), 0);
    EXPECT_EQ(moved, 0);
    ASSERT_TRUE(demo.end);
    EXPECT_EQ(demo.end->start_address, 0);
    // Border and diagonals only.
    bool diagonal = false;
    for (int y = 0; y < 800; ++y) {
        for (int x = 0; x < 640; ++x) {
            const int c = test::pixel(demo.end->memory, 80, x, y);
            ASSERT_TRUE(c == 0 || c == 1 || c == 15) << x << ", " << y;
            diagonal = diagonal || c == 15;
        }
    }
    EXPECT_TRUE(diagonal) << "200 frames draw the diagonals with near certainty";
}

class ExtremeSettings : public ::testing::TestWithParam<Settings> {};

TEST_P(ExtremeSettings, EndNormally) {
    const Settings& s = GetParam();
    SCOPED_TRACE(testing::Message()
                 << "step '" << s.step << "', width '" << s.width << "', height '" << s.height
                 << "', sections '" << s.sections << "', slugs '" << s.slugs << "', traces "
                 << s.traces << ", mode '" << s.mode << "'");
    DemoMachine demo{21};
    demo.answer(s.step, s.width, s.height, s.sections, s.slugs, s.traces, s.mode);
    EXPECT_EQ(demo.run(300), 0);
    EXPECT_EQ(demo.frames_run(), 300U);
    EXPECT_EQ(demo.machine.video_mode(), 0x03);
}

INSTANTIATE_TEST_SUITE_P(
    DemoRun, ExtremeSettings,
    ::testing::Values(Settings{.sections = "0", .slugs = "20"},
                      Settings{.sections = "40", .slugs = "20", .traces = 'y'},
                      Settings{.width = "0", .height = "0", .traces = 'y'},
                      Settings{.width = "1", .height = "1", .traces = 'y'},
                      Settings{.width = "-5", .height = "3"},
                      Settings{.width = "20", .height = "1", .slugs = "20", .traces = 'y'},
                      Settings{.width = "334", .height = "1", .mode = "3"},
                      Settings{.width = "400", .height = "400"},
                      Settings{.width = "32767", .height = "-32768", .slugs = "20"},
                      Settings{.width = "319", .height = "3", .slugs = "20"},
                      Settings{.step = "0", .slugs = "20", .traces = 'y'},
                      Settings{.step = "-3", .slugs = "20"},
                      Settings{.step = "30000", .slugs = "20", .mode = "2"},
                      Settings{.step = "-32768",
                               .width = "2",
                               .height = "2",
                               .slugs = "20",
                               .traces = 'y',
                               .mode = "3"},
                      Settings{.width = "320", .height = "-1", .slugs = "1"}));

TEST(DemoRun, SlugsThatLeaveTheArenaWrapAroundAndComeBack) {
    // A negative step moves every slug against its direction code, so no
    // bound turns it back: it leaves the arena and wraps at the 16-bit range.
    DemoMachine demo{30};
    demo.answer("-100", "", "", "", "1", 'n', "");
    std::set<int> signs;
    int frames_inside = 0;
    int frames = 0;
    demo.display.on_present = [&](const pc::Frame&, const pc::VideoMemory&) {
        ++frames;
        signs.insert(BALLS[1].X < 0 ? -1 : 1);
        frames_inside += BALLS[1].X >= X1 && BALLS[1].X + SIZEX <= X2;
    };
    ASSERT_EQ(demo.run(1500), 0);
    EXPECT_EQ(signs.size(), 2U) << "x has wrapped round the 16-bit range";
    EXPECT_GT(frames_inside, 1);
}

} // namespace
