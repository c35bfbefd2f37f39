// Every setting the dialogue lets through, run in-process to a key press:
// widths and heights from -32768 to 32767 (with and without traces), steps
// of 0, negative and 32767, 0 to 20 slugs, 0 to 40 sections, every mode.
//
// Each run must end on its key with exit code 0 in text mode, and on every
// frame scanned out:
// - the frame's drawing stayed within its bound: no more video memory
//   accesses than an erase and a draw per slug (the largest the settings
//   allow, measured on a scratch machine) plus the diagonals;
// - the demo kept the display's pace: one refresh per frame (the view's wait
//   for the retrace), never more than one extra;
// - nothing but the planes and the view changed: the settings and arena are
//   as the dialogue left them, every VGA register besides the start address
//   and pel panning is as the mode set left it (the resting state between
//   drawing calls), the slug table holds only valid codes and trail indexes,
//   and the view lies on the virtual screen;
// and at the end the border is whole wherever the sections keep clear of it.
#include "PROGRAMS/demo.h"
#include "demo_machine.h"
#include "support/test_machine.h"
#include "vga/vga.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct Case {
    int step = 3;
    int width = 7;
    int height = 6;
    int sections = 10;
    int slugs = 20;
    bool traces = false;
    int mode = 1; // the menu's answer: 1 = 0Dh, 2 = 10h, 3 = 12h
};

std::string name_of(const Case& c) {
    auto number = [](int v) { return v < 0 ? "m" + std::to_string(-v) : std::to_string(v); };
    return "step" + number(c.step) + "_w" + number(c.width) + "_h" + number(c.height) + "_sec" +
           number(c.sections) + "_slugs" + number(c.slugs) + (c.traces ? "_traces" : "") + "_mode" +
           std::to_string(c.mode);
}

void PrintTo(const Case& c, std::ostream* os) {
    *os << name_of(c);
}

std::vector<Case> all_cases() {
    std::vector<Case> cases;
    // Sizes: each value as the width, the height and both, in turn in every
    // mode, with 20 slugs.
    const int sizes[] = {0, 1, -7, 334, 335, 1000, 32767, -32768};
    const int sections[] = {0, 1, 10, 40};
    int n = 0;
    for (const int v : sizes) {
        for (int which = 0; which < 3; ++which, ++n) {
            Case c;
            if (which != 1) c.width = v;
            if (which != 0) c.height = v;
            c.sections = sections[n % 4];
            c.mode = n % 3 + 1;
            c.traces = n % 2 == 0;
            cases.push_back(c);
            // Traces shorten the eraser: 1 becomes 0, and -32768 minus 1
            // wraps in 16 bits. Both ways for these.
            if (v == 1 || v == -32768) {
                c.traces = !c.traces;
                cases.push_back(c);
            }
        }
    }
    // Steps, in every mode, with traces.
    for (const int step : {0, -5, 32767, -32768}) {
        for (int mode = 1; mode <= 3; ++mode) {
            cases.push_back(Case{.step = step, .sections = 40, .traces = true, .mode = mode});
        }
    }
    // Every number of sections 0 to 40 and of slugs 0 to 20.
    for (int i = 0; i <= 40; ++i) {
        cases.push_back(
            Case{.sections = i, .slugs = i % 21, .traces = i % 2 == 1, .mode = i % 3 + 1});
    }
    return cases;
}

struct Geometry {
    std::uint8_t mode;
    int bytes, width, height, view_width, view_height;
};

Geometry geometry_of(int answer) {
    if (answer == 2) return {0x10, 120, 960, 540, 640, 350};
    if (answer == 3) return {0x12, 120, 960, 540, 640, 480};
    return {0x0D, 80, 640, 800, 320, 200};
}

std::size_t memory_accesses(const pc::IoTrace& trace) {
    return static_cast<std::size_t>(
        std::count_if(trace.entries.begin(), trace.entries.end(), [](const pc::TraceEntry& e) {
            return e.access == pc::Access::MemRead || e.access == pc::Access::MemWrite;
        }));
}

// What the sections of the settings come to, measured on a machine of its
// own: the most video memory accesses one frame may make (each slug erased
// and drawn with the largest section the settings give: an erase with traces
// may be one shorter on either axis, and the bit position of the centre
// changes the bytes a span covers; both diagonals), and whether a drawn
// section stays clear of the border.
struct SectionProbe {
    std::size_t frame_bound = 0;
    bool clear_of_border = true;
};

SectionProbe probe_sections(const Case& c, const Geometry& g) {
    test::TestMachine scratch;
    scratch.set_mode(g.mode);
    BYTESPERLINE = static_cast<std::int16_t>(g.bytes);
    // What is drawn does not depend on what the planes hold.
    auto accesses = [&](auto draw) {
        scratch.start_trace();
        draw();
        scratch.trace().enabled = false;
        return memory_accesses(scratch.trace());
    };
    constexpr std::int16_t CX = 480, CY = 270;
    std::size_t section = 0;
    for (const int shorter_x : {0, 1}) {
        for (const int shorter_y : {0, 1}) {
            for (std::int16_t x = CX; x < CX + 8; ++x) {
                section =
                    std::max(section, accesses([&] {
                                 ELLIPSE(x, CY, static_cast<std::uint16_t>(c.width - shorter_x),
                                         static_cast<std::uint16_t>(c.height - shorter_y), 4, 1);
                             }));
            }
        }
    }
    const auto xmax = static_cast<std::int16_t>(g.width - 1);
    const auto ymax = static_cast<std::int16_t>(g.height - 1);
    const std::size_t diagonals = accesses([&] {
        LINE(0, 0, xmax, ymax, 15);
        LINE(xmax, 0, 0, ymax, 15);
    });

    SectionProbe probe;
    probe.frame_bound =
        2 * static_cast<std::size_t>(std::clamp(c.slugs, 0, 20)) * section + diagonals;

    // The arena keeps a section's centre its semi-axes plus 2 from the left
    // and top borders and plus 1 from the right and bottom ones (X + SIZEX <=
    // XSIZE - 2), and it holds together only while SIZEX + 2 does not wrap.
    // Small ellipses reach one pixel beyond their semi-axes (each pass ends a
    // step past the 45-degree point); those may touch the border.
    scratch.vga().memory().clear();
    accesses([&] {
        ELLIPSE(CX, CY, static_cast<std::uint16_t>(c.width), static_cast<std::uint16_t>(c.height),
                4, 1);
    });
    for (int y = 0; y < g.height; ++y) {
        for (int x = 0; x < g.width; ++x) {
            if (test::pixel(scratch.vga().memory(), g.bytes, x, y) == 0) continue;
            probe.clear_of_border = probe.clear_of_border && std::abs(x - CX) <= c.width &&
                                    std::abs(y - CY) <= c.height;
        }
    }
    probe.clear_of_border = probe.clear_of_border && c.width <= 32765 && c.height <= 32765;
    RESETPROGRAMSTATE();
    return probe;
}

// The settings and geometry of the dialogue, and the arena the set-up makes
// of them.
struct Settings {
    std::int16_t step, sizex, sizey, queue, slugs, mode, bytes, xmax, ymax, x1, y1, x2, y2;
    bool trace;
    bool operator==(const Settings&) const = default;
};

Settings settings_now() {
    return {STEP, SIZEX, SIZEY, QUEUELENGTH, BALLPTR, SCREENMODE, BYTESPERLINE,
            XMAX, YMAX,  X1,    Y1,          X2,      Y2,         TRACE};
}

Settings with_arena(Settings s) {
    s.x1 = WRAP16(s.sizex + 2);
    s.y1 = WRAP16(s.sizey + 2);
    s.x2 = WRAP16(s.xmax + 1 - 2);
    s.y2 = WRAP16(s.ymax + 1 - 2);
    return s;
}

// The registers a frame may change: the start address (CRTC 0Ch, 0Dh) and
// the pel panning (attribute 13h); everything else stays as the mode set it.
struct Registers {
    std::array<std::uint8_t, 8> seq{};
    std::array<std::uint8_t, 9> gc{};
    std::array<std::uint8_t, 32> crtc{};
    std::array<std::uint8_t, 32> attr{};
    std::array<std::array<std::uint8_t, 3>, 16> dac{};
    std::uint8_t misc = 0;
    bool operator==(const Registers&) const = default;
};

Registers registers_now(const pc::VgaAdapter& vga) {
    Registers r;
    for (int i = 0; i < 8; ++i) r.seq[i] = vga.sequencer(i);
    for (int i = 0; i < 9; ++i) r.gc[i] = vga.graphics(i);
    for (int i = 0; i < 32; ++i) r.crtc[i] = (i == 0x0C || i == 0x0D) ? 0 : vga.crtc(i);
    for (int i = 0; i < 32; ++i) r.attr[i] = i == 0x13 ? 0 : vga.attribute(i);
    for (int i = 0; i < 16; ++i) r.dac[i] = vga.dac_entry(i);
    r.misc = vga.misc_output();
    return r;
}

class SettingsTable : public ::testing::TestWithParam<Case> {};

TEST_P(SettingsTable, RunToAKeyWithinBoundsAndPace) {
    const Case& c = GetParam();
    const Geometry g = geometry_of(c.mode);
    const SectionProbe probe = probe_sections(c, g);
    const std::size_t bound = probe.frame_bound;
    constexpr int FRAMES = 44;       // enough to fill a trail of 40 and erase from it
    constexpr int KEY_AT_FRAME = 40; // presents before the key is pressed

    test::DemoMachine demo{static_cast<std::uint64_t>(c.width * 31 + c.height * 7 + c.slugs)};
    demo.answer(std::to_string(c.step), std::to_string(c.width), std::to_string(c.height),
                std::to_string(c.sections), std::to_string(c.slugs), c.traces ? 'y' : 'n',
                std::to_string(c.mode));
    pc::Machine& machine = demo.machine;
    machine.trace().enabled = true;

    int presents = 0;
    std::size_t worst_frame = 0;
    int over_bound = 0, bad_settings = 0, bad_registers = 0, bad_slugs = 0, bad_views = 0;
    Settings settings{};
    Registers registers{};
    demo.display.on_present = [&](const pc::Frame& frame, const pc::VideoMemory&) {
        ++presents;
        const std::size_t accesses = memory_accesses(machine.trace());
        machine.trace().clear();
        if (presents == 1) {
            // The view (0, 0) of the main sequence: the demo has not begun.
            settings = with_arena(settings_now());
            registers = registers_now(machine.vga());
            return;
        }
        // The second window also holds the set-up: the border and a first
        // draw of every slug, at most one more frame's worth.
        const std::size_t allowed = presents == 2 ? 2 * bound : bound;
        worst_frame = std::max(worst_frame, accesses);
        over_bound += accesses > allowed;
        bad_settings += !(settings_now() == settings);
        bad_registers += !(registers_now(machine.vga()) == registers);
        for (int i = 1; i <= BALLPTR; ++i) {
            const BALLREC& b = BALLS[i];
            bad_slugs += b.QUEUEHEAD < 1 || b.QUEUEHEAD > QUEUESIZE || b.QUEUETAIL < 1 ||
                         b.QUEUETAIL > QUEUESIZE || b.COLOR < 1 || b.COLOR > 15 ||
                         b.DIRECTION > SW || b.COLLISION > BR;
        }
        const int x = frame.start_address % g.bytes * 8 + frame.pel_panning;
        const int y = frame.start_address / g.bytes;
        bad_views += x > g.width - g.view_width || y > g.height - g.view_height;
        if (presents == KEY_AT_FRAME) machine.keyboard().push(pc::Keystroke{'x', 0});
    };
    std::uint64_t refreshes = 0;
    std::unique_ptr<pc::VideoMemory> end_memory;
    machine.set_leaving_graphics_hook([&] {
        refreshes = machine.vga().frames_scanned();
        end_memory = std::make_unique<pc::VideoMemory>(machine.vga().memory());
    });

    // The frame limit only stops a demo that ignores its key.
    ASSERT_EQ(demo.run(FRAMES + 20), 0);
    EXPECT_EQ(CH, 'x') << "the demo ended on its key";
    EXPECT_EQ(machine.video_mode(), 0x03);
    const std::uint64_t frames = demo.frames_run();
    EXPECT_GE(frames, static_cast<std::uint64_t>(KEY_AT_FRAME - 2));
    EXPECT_LE(frames, static_cast<std::uint64_t>(KEY_AT_FRAME));
    // One refresh for the first view, then one per frame.
    EXPECT_LE(refreshes, frames + 2);

    EXPECT_EQ(over_bound, 0) << "worst frame " << worst_frame << " accesses, bound " << bound;
    EXPECT_EQ(bad_settings, 0);
    EXPECT_EQ(bad_registers, 0);
    EXPECT_EQ(bad_slugs, 0);
    EXPECT_EQ(bad_views, 0);

    // The border, drawn once at the set-up, is never painted over where the
    // sections stay clear of it: not by a section drawn, not by one erased
    // (an erase never reaches beyond the section it erases), and only the
    // diagonals cross it, at the corners.
    ASSERT_TRUE(end_memory);
    int border_overdrawn = 0;
    const auto border = [&](int px, int py) {
        const int colour = test::pixel(*end_memory, g.bytes, px, py);
        const bool corner = (px == 0 || px == g.width - 1) && (py == 0 || py == g.height - 1);
        border_overdrawn += colour != 1 && !(corner && colour == 15);
    };
    for (int px = 0; px < g.width; ++px) {
        border(px, 0);
        border(px, g.height - 1);
    }
    for (int py = 0; py < g.height; ++py) {
        border(0, py);
        border(g.width - 1, py);
    }
    if (probe.clear_of_border) {
        EXPECT_EQ(border_overdrawn, 0) << "border pixels painted over";
    }
    // The settings are the answers, the counts inside their limits.
    EXPECT_EQ(STEP, static_cast<std::int16_t>(c.step));
    EXPECT_EQ(SIZEX, static_cast<std::int16_t>(c.width));
    EXPECT_EQ(SIZEY, static_cast<std::int16_t>(c.height));
    EXPECT_EQ(QUEUELENGTH, c.sections);
    EXPECT_EQ(BALLPTR, c.slugs);
    EXPECT_EQ(TRACE, c.traces);
    EXPECT_EQ(SCREENMODE, g.mode);
}

INSTANTIATE_TEST_SUITE_P(Extreme, SettingsTable, ::testing::ValuesIn(all_cases()),
                         [](const ::testing::TestParamInfo<Case>& test) {
                             return name_of(test.param);
                         });

} // namespace
