// Scan timing, input status 1, latching of the view and the scan-out.
#include "support/test_machine.h"
#include "support/vga_colours.h"

#include "pc/bios.h"
#include "pc/program_exit.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class FrameRecorder final : public pc::Display {
public:
    std::vector<pc::Frame> frames;
    std::vector<pc::ModeInfo> modes;
    void mode_changed(const pc::ModeInfo& info) override { modes.push_back(info); }
    void present(const pc::PresentedFrame& frame) override { frames.push_back(frame.frame()); }
};

// The machine is built from the clock, the display and the output, so it is declared after them:
// members are constructed in this order.
struct RecordingMachine {
    pc::VirtualClock clock;
    FrameRecorder display;
    test::CapturedOutput output;
    pc::Machine machine{clock, display, output};
    RecordingMachine() { machine.bind(); }

    void crtc(int index, int value) {
        machine.out_word(0x3D4, static_cast<std::uint16_t>(value << 8 | index));
    }
    // The attribute controller takes index and data through the same port, so the read of 3DAh
    // comes first to make the next write an index. 33h is register 13h with bit 5 set; without
    // that bit the screen would go dark.
    void pan(int value) {
        (void)machine.in(0x3DA);
        machine.out(0x3C0, 0x33);
        machine.out(0x3C0, static_cast<std::uint8_t>(value));
    }
    void start_address(std::uint16_t a) {
        crtc(0x0C, a >> 8);
        crtc(0x0D, a & 0xFF);
    }
    std::uint64_t line_ticks() { return machine.vga().timing().ticks_per_line; }
    // Emulated time at scan line `line` of the current frame (0 = first shown).
    void go_to_line(int line) {
        // Holds only while the frame length has stayed the same since a mode set at time 0,
        // because the frame start is found by rounding the time down.
        const auto& t = machine.vga().timing();
        const std::uint64_t frame = t.frame_ticks();
        const std::uint64_t now = clock.now_ticks();
        std::uint64_t base =
            now / frame * frame; // frames start on the mode set's grid, set at time 0
        std::uint64_t target = base + static_cast<std::uint64_t>(line) * t.ticks_per_line;
        // A line already reached means the same line one frame on, so two calls in a row with 413
        // lie a whole frame apart. In mode 0Dh they stop at ticks 330400 and 689600.
        if (target <= now) target += frame;
        clock.wait_until(target);
        machine.vga().catch_up();
    }
};

struct ModeTiming {
    std::uint8_t mode;
    int total, shown, retrace_start, retrace_end, width, height, rows;
    double hz;
    int offset;
};

TEST(ScanTiming, EachModeHasItsLinesRetraceAndRefresh) {
    // The rates and line counts fit one tick rate: 449 * 800 ticks at 70.086 Hz and 525 * 800 at
    // 59.940 Hz both give about 25.175 million per second.
    const ModeTiming cases[] = {
        {0x0D, 449, 400, 412, 414, 320, 200, 2, 70.086, 0x14},
        {0x10, 449, 350, 387, 389, 640, 350, 1, 70.086, 0x28},
        {0x12, 525, 480, 490, 492, 640, 480, 1, 59.940, 0x28},
        {0x03, 449, 400, 412, 414, 720, 25, 16, 70.086, 0x28},
    };
    for (const ModeTiming& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        RecordingMachine m;
        m.machine.set_video_mode(c.mode);
        const pc::ScanTiming& t = m.machine.vga().timing();
        EXPECT_EQ(t.ticks_per_line, 800u);
        EXPECT_EQ(t.total_lines, c.total);
        EXPECT_EQ(t.display_lines, c.shown);
        EXPECT_EQ(t.retrace_start, c.retrace_start);
        EXPECT_EQ(t.retrace_end, c.retrace_end);
        if (c.mode != 0x03) {
            EXPECT_EQ(t.visible_width, c.width);
            EXPECT_EQ(t.visible_height, c.height);
            EXPECT_EQ(t.scan_lines_per_row, c.rows);
        }
        EXPECT_NEAR(t.refresh_hz(), c.hz, 0.01);
        EXPECT_EQ(m.machine.vga().crtc(0x13), c.offset);
    }
}

TEST(InputStatus, RetraceAndDisplayBitsFollowTheBeam) {
    RecordingMachine m;
    m.machine.set_video_mode(0x12);
    struct Probe {
        int line;
        int dot;
        std::uint8_t status;
    };
    // Bit 0 is set wherever nothing is displayed and bit 3 during vertical retrace, so 09h is
    // both. The probes sit on both sides of an edge, such as dots 639 and 640.
    const Probe probes[] = {
        {0, 0, 0x00},     {0, 639, 0x00}, {0, 640, 0x01},   {479, 10, 0x00}, {480, 10, 0x01},
        {489, 799, 0x01}, {490, 0, 0x09}, {491, 799, 0x09}, {492, 0, 0x01},  {524, 799, 0x01},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.line);
        pc::VirtualClock clock;
        test::CapturedOutput out;
        pc::NullDisplay none;
        pc::Machine fresh(clock, none, out);
        fresh.set_video_mode(0x12);
        clock.wait_until(static_cast<std::uint64_t>(p.line) * 800 +
                         static_cast<std::uint64_t>(p.dot));
        EXPECT_EQ(fresh.vga().status_now(), p.status);
    }
}

TEST(InputStatus, ReadingResetsTheAttributeFlipFlop) {
    RecordingMachine m;
    m.machine.set_video_mode(0x0D);
    (void)m.machine.in(0x3DA);
    m.machine.out(0x3C0, 0x33);
    EXPECT_TRUE(m.machine.vga().attribute_flip_flop_data());
    (void)m.machine.in(0x3DA);
    EXPECT_FALSE(m.machine.vga().attribute_flip_flop_data());
    m.machine.out(0x3C0, 0x33);
    m.machine.out(0x3C0, 0x05);
    EXPECT_EQ(m.machine.vga().attribute(0x13), 0x05);
    EXPECT_EQ(m.machine.vga().attribute_index(), 0x13);
    EXPECT_TRUE(m.machine.vga().display_enabled());
}

TEST(InputStatus, APollingLoopWaitsForTheEdgeInsteadOfSpinning) {
    RecordingMachine m;
    m.machine.set_video_mode(0x0D);
    // Nothing but the port reads moves the clock here, so the loops end only because polling
    // carries the time to the next change of the bit. The count runs on through both loops.
    int reads = 0;
    while (!(m.machine.in(0x3DA) & 0x08)) ++reads;
    EXPECT_LT(reads, 10);
    EXPECT_EQ(m.clock.now_ticks(), 412u * 800u); // exactly the start of retrace
    while (m.machine.in(0x3DA) & 0x08) ++reads;
    EXPECT_EQ(m.clock.now_ticks(), 414u * 800u);
    EXPECT_LT(reads, 20);
}

TEST(ScanTiming, NewTimingMovesNeitherTheBeamNorTheCountOfRetraces) {
    // A program that reprograms the vertical total changes when frames end,
    // not where the beam is, and no retrace comes twice: before the retrace,
    // within it and after it.
    for (const int line : {100, 491, 495}) {
        SCOPED_TRACE(line);
        RecordingMachine m;
        m.machine.set_video_mode(0x12);
        m.clock.wait_until(3 * m.machine.vga().timing().frame_ticks());
        m.go_to_line(line);
        const std::size_t before = m.display.frames.size();
        m.crtc(0x11, 0x0C); // write protection off, the same retrace end
        // The register holds the total less two: 526 - 2 is 20Ch, whose low byte is written here
        // while bit 9 stays in the overflow register as the mode set left it.
        m.crtc(0x06, 0x0C); // vertical total 20Ch: 526 lines
        EXPECT_EQ(m.machine.vga().current_line(), line);
        const std::uint64_t frame = m.machine.vga().timing().frame_ticks();
        ASSERT_EQ(frame, 526u * 800u);
        // go_to_line no longer fits, as frames have left the grid that began at time 0. Ten whole
        // frames from any line hold exactly ten retraces.
        m.clock.wait_until(m.clock.now_ticks() + 10 * frame);
        m.machine.vga().catch_up();
        ASSERT_EQ(m.display.frames.size(), before + 10);
        // The comparison starts with the second new frame, because the gap between the last old
        // frame and the first new one spans the change of length.
        for (std::size_t i = before + 1; i < m.display.frames.size(); ++i)
            EXPECT_EQ(m.display.frames[i].ticks - m.display.frames[i - 1].ticks, frame) << i;
        EXPECT_EQ(m.machine.vga().current_line(), line);
    }
}

TEST(ScanOut, FramesComeOncePerRetraceAtTheModesRate) {
    RecordingMachine m;
    m.machine.set_video_mode(0x10);
    m.clock.wait_until(pc::TICKS_PER_SECOND); // one emulated second
    m.machine.vga().catch_up();
    EXPECT_EQ(m.display.frames.size(), 70u); // 70.086 Hz
    EXPECT_EQ(m.display.frames.back().width, 640);
    EXPECT_EQ(m.display.frames.back().height, 350);
    EXPECT_EQ(m.display.frames.back().mode, 0x10);
}

TEST(ScanOut, StartAddressOffsetPanningAndWrap) {
    RecordingMachine m;
    m.machine.set_video_mode(0x0D);
    m.crtc(0x13, 40); // 80 bytes per line
    auto& mem = m.machine.vga().memory();
    // Colour 9 at virtual pixel (x, y) = (13 + 8k, 7) for a few k; colour 5 at (0, 0).
    for (int k = 0; k < 4; ++k) {
        // Pixel 13 of row 7 is in byte 7 * 80 + 1 = 561, and each further k is one byte on.
        // Setting planes 0 and 3 gives colour 1 + 8 = 9.
        const auto off = static_cast<std::uint16_t>(7 * 80 + (13 + 8 * k) / 8);
        mem.set_plane(0, off, 0x04); // bit 2 = x mod 8 == 5
        mem.set_plane(3, off, 0x04);
    }
    mem.set_plane(0, 0, 0x80);
    mem.set_plane(2, 0, 0x80);
    m.go_to_line(0); // within the display: the new view waits for the retrace
    m.start_address(7 * 80 + 1);
    m.pan(5);
    m.display.frames.clear();
    m.go_to_line(413); // retrace start: the old view's frame, then the start address latches
    ASSERT_EQ(m.display.frames.size(), 1u);
    EXPECT_EQ(m.display.frames[0].start_address, 0);
    EXPECT_EQ(m.display.frames[0].pixels[0], 5);
    m.go_to_line(413); // one frame later with both applied
    ASSERT_EQ(m.display.frames.size(), 2u);
    const pc::Frame& f = m.display.frames[1];
    EXPECT_EQ(f.start_address, 7 * 80 + 1);
    EXPECT_EQ(f.pel_panning, 5);
    EXPECT_EQ(f.bytes_per_line, 80);
    // The start address moves the view 8 pixels right and panning 5 more, so virtual pixel 13 + 8k
    // lands on screen pixel 8k.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(f.pixels[static_cast<std::size_t>(8 * k)], 9) << k;
    EXPECT_EQ(f.pixels[1], 0);

    // The display address wraps at 64 KiB: row 1 of a view starting 40 bytes
    // before the end shows offset 40 onwards.
    mem.set_plane(1, 40, 0xFF);
    // Row 0 covers FFD8h to FFFFh, and row 1 starts 80 bytes on at 65576, which wraps to 40. Frame
    // pixel 320 is the first of row 1, and plane 1 alone gives colour 2.
    m.start_address(0xFFFF - 39);
    m.pan(0);
    m.go_to_line(413);
    m.go_to_line(413);
    const pc::Frame& w = m.display.frames.back();
    EXPECT_EQ(w.start_address, 0xFFD8);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(w.pixels[static_cast<std::size_t>(320 + x)], 2) << x;
}

TEST(ScanOut, StartAddressWrittenMidFrameShowsFromTheNextRetraceOnly) {
    RecordingMachine m;
    m.machine.set_video_mode(0x12);
    m.go_to_line(200);
    m.start_address(0x0100);
    EXPECT_EQ(m.machine.vga().latched_start_address(), 0);
    m.go_to_line(489);
    EXPECT_EQ(m.machine.vga().latched_start_address(), 0);
    m.go_to_line(491);
    EXPECT_EQ(m.machine.vga().latched_start_address(), 0x0100);
    // Both bytes written after one latch take effect together at the next.
    m.crtc(0x0C, 0x12);
    // The beam starts a new frame between the two halves, but no retrace start lies between them,
    // so the mixed address 1200h is never latched.
    m.go_to_line(100);
    m.crtc(0x0D, 0x34);
    m.go_to_line(495);
    EXPECT_EQ(m.machine.vga().latched_start_address(), 0x1234);
}

TEST(ScanOut, PanningLatchesPerFrameOrPerLine) {
    for (const auto latch : {pc::PanningLatch::PerFrame, pc::PanningLatch::PerLine}) {
        RecordingMachine m;
        m.machine.vga().set_panning_latch(latch);
        m.machine.set_video_mode(0x12);
        m.machine.vga().memory().set_plane(0, 0, 0x01); // colour 1 at x = 7
        m.go_to_line(495); // just after a retrace, as SETVIEWPOSITION writes
        m.pan(7);
        m.display.frames.clear();
        m.go_to_line(491);
        ASSERT_EQ(m.display.frames.size(), 1u);
        // Per frame: this frame still shows pan 0. Per line: the new pan is on
        // screen with the old start address at once.
        const int x = latch == pc::PanningLatch::PerFrame ? 7 : 0;
        EXPECT_EQ(m.display.frames[0].pixels[static_cast<std::size_t>(x)], 1);
    }
}

TEST(ScanOut, AFrameSaysWhetherEveryLineHadTheSamePanning) {
    struct Case {
        pc::PanningLatch latch;
        int write_at_line; // where the pan is written during the frame
        bool uniform;
    };
    // Line 495 is after the retrace, before the next frame's first line.
    for (const Case c :
         {Case{pc::PanningLatch::PerFrame, 100, true}, Case{pc::PanningLatch::PerLine, 100, false},
          Case{pc::PanningLatch::PerLine, 495, true}}) {
        SCOPED_TRACE(testing::Message() << "write at line " << c.write_at_line);
        RecordingMachine m;
        m.machine.vga().set_panning_latch(c.latch);
        m.machine.set_video_mode(0x12);
        m.go_to_line(491);
        m.go_to_line(c.write_at_line);
        m.pan(5);
        m.display.frames.clear();
        m.go_to_line(491);
        ASSERT_EQ(m.display.frames.size(), 1u);
        EXPECT_EQ(m.display.frames[0].panning_uniform, c.uniform);
        // The frame's first line shows the pan the frame began with.
        EXPECT_EQ(m.display.frames[0].pel_panning,
                  c.uniform && c.write_at_line == 495 && c.latch == pc::PanningLatch::PerLine ? 5
                                                                                              : 0);
    }
}

TEST(ScanOut, DoubleScanShowsEachRowOnceInTheFrame) {
    RecordingMachine m;
    m.machine.set_video_mode(0x0D);
    m.crtc(0x13, 40);
    m.machine.vga().memory().set_plane(2, 80, 0x80); // colour 4 at (0, 1)
    m.go_to_line(413);
    const pc::Frame& f = m.display.frames.back();
    EXPECT_EQ(f.scan_lines_per_row, 2);
    // Rows in the frame are 320 pixels apart, one per memory row. If scan lines were stored
    // instead, pixel 320 would repeat row 0 and be colour 0.
    EXPECT_EQ(f.pixels[320], 4);
    EXPECT_EQ(f.pixels[0], 0);
}

TEST(DisplayedScreen, TheVirtualScreenIsTheLineWidthByTheLinesAPlaneHolds) {
    EXPECT_EQ(pc::virtual_screen_at(80), (pc::VirtualScreen{640, 819}));
    EXPECT_EQ(pc::virtual_screen_at(120), (pc::VirtualScreen{960, 546}));
    EXPECT_EQ(pc::virtual_screen_at(40), (pc::VirtualScreen{320, 1638}));
    EXPECT_EQ(pc::virtual_screen_at(0), (pc::VirtualScreen{}));
}

// Mode 10h at 120 bytes a line, the view at (start, pan) and a split at scan
// line 99, none of it latched yet.
struct SplitScreen : RecordingMachine {
    SplitScreen() {
        machine.set_video_mode(0x10);
        crtc(0x13, 60);
        go_to_line(0);
        start_address(0x1234);
        pan(3);
        crtc(0x18, 99);
        crtc(0x07, machine.vga().crtc(0x07) & ~0x10);
        crtc(0x09, machine.vga().crtc(0x09) & ~0x40);
    }
};

TEST(DisplayedScreen, ModeGeometryAndViewComeFromTheRegisters) {
    SplitScreen m;
    pc::DisplayedScreen s = m.machine.vga().displayed();
    EXPECT_EQ(s.mode, 0x10);
    EXPECT_TRUE(s.graphics);
    EXPECT_EQ(s.width, 640);
    EXPECT_EQ(s.height, 350);
    EXPECT_EQ(s.scan_lines_per_row, 1);
    EXPECT_EQ(s.bytes_per_line, 120);
    EXPECT_EQ(s.virtual_screen, (pc::VirtualScreen{960, 546}));
    EXPECT_EQ(s.line_compare, 99);
    // Programmed at once, latched by the CRT controller only at the retrace.
    EXPECT_EQ(s.start_address, 0x1234);
    EXPECT_EQ(s.pel_panning, 3);
    EXPECT_EQ(s.latched_start_address, 0);
    EXPECT_EQ(s.latched_pel_panning, 0);
    m.go_to_line(400);
    s = m.machine.vga().displayed();
    EXPECT_EQ(s.latched_start_address, 0x1234);
    EXPECT_EQ(s.latched_pel_panning, 3);

    m.machine.set_video_mode(0x03);
    s = m.machine.vga().displayed();
    EXPECT_EQ(s.mode, 0x03);
    EXPECT_FALSE(s.graphics);
}

TEST(DisplayedScreen, ThePictureNowIsWhatTheNextScanOutShows) {
    SplitScreen m;
    auto& mem = m.machine.vga().memory();
    for (std::uint16_t a = 0; a < 0x4000; ++a) {
        mem.set_plane(0, a, static_cast<std::uint8_t>(a * 7));
        mem.set_plane(3, a, static_cast<std::uint8_t>(a >> 3));
    }
    mem.set_plane(0, 0, 0x10); // colour 1 at x = 3
    mem.set_plane(3, 0, 0x00);
    m.go_to_line(400); // the view latched
    m.display.frames.clear();
    const pc::Frame now = m.machine.vga().picture_now();
    m.go_to_line(390);
    ASSERT_EQ(m.display.frames.size(), 1u);
    const pc::Frame& scanned = m.display.frames[0];
    EXPECT_EQ(now.width, scanned.width);
    EXPECT_EQ(now.height, scanned.height);
    EXPECT_EQ(now.start_address, scanned.start_address);
    EXPECT_EQ(now.pel_panning, scanned.pel_panning);
    EXPECT_EQ(now.palette, scanned.palette);
    EXPECT_TRUE(now.pixels == scanned.pixels);
    // Below the split the picture starts again at address 0, panned alike.
    EXPECT_EQ(now.pixels[100 * 640], 1);
}

TEST(ScanOut, TheDisplayIsBlankWhileThePaletteAddressSourceIsClear) {
    RecordingMachine m;
    m.machine.set_video_mode(0x12);
    (void)m.machine.in(0x3DA);
    m.machine.out(0x3C0, 0x13); // index without bit 5: display off
    m.go_to_line(491);
    for (const pc::Rgb& c : m.display.frames.back().palette) EXPECT_EQ(c, (pc::Rgb{0, 0, 0}));
}

TEST(Bios, ModeSetClearsMemoryUnlessBitSevenAndLeavesTheRestingState) {
    RecordingMachine m;
    m.machine.vga().memory().set_plane(3, 0x4000, 0x5A);
    m.machine.set_video_mode(0x12 | 0x80);
    EXPECT_EQ(m.machine.vga().memory().plane(3, 0x4000), 0x5A);
    m.machine.set_video_mode(0x10);
    EXPECT_EQ(m.machine.vga().memory().plane(3, 0x4000), 0x00);
    const pc::VgaAdapter& v = m.machine.vga();
    // With all four planes enabled, no set/reset, no rotation, write mode 0 and a full bit mask, a
    // CPU byte reaches the planes unchanged.
    EXPECT_EQ(v.sequencer(0x02), 0x0F);
    EXPECT_EQ(v.graphics(0x00), 0x00);
    EXPECT_EQ(v.graphics(0x01), 0x00);
    EXPECT_EQ(v.graphics(0x03), 0x00);
    EXPECT_EQ(v.graphics(0x05), 0x00);
    EXPECT_EQ(v.graphics(0x08), 0xFF);
    EXPECT_EQ(v.misc_output() & 1, 1); // colour I/O addresses
    EXPECT_TRUE(v.display_enabled());
    ASSERT_EQ(m.display.modes.size(), 2u);
    EXPECT_TRUE(m.display.modes.back().graphics);
}

TEST(Bios, TheSixteenDefaultColoursInEveryGraphicsMode) {
    for (const std::uint8_t mode : {0x0D, 0x10, 0x12}) {
        SCOPED_TRACE(static_cast<int>(mode));
        RecordingMachine m;
        m.machine.set_video_mode(mode);
        const pc::Palette16 p = m.machine.vga().current_palette();
        for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(p[i], test::VGA_COLOURS[i]) << i;
    }
}

TEST(Bios, UnknownModesChangeNothing) {
    RecordingMachine m;
    m.machine.set_video_mode(0x12);
    m.machine.vga().memory().set_plane(0, 5, 0x77);
    m.machine.set_video_mode(0x13);
    m.machine.set_video_mode(0x6A);
    EXPECT_EQ(m.machine.video_mode(), 0x12);
    EXPECT_EQ(m.machine.vga().memory().plane(0, 5), 0x77);
    EXPECT_FALSE(pc::bios_supports_mode(0x13));
}

} // namespace

namespace {

TEST(Bios, AFailedClearAtTheTextModeSetIsRuntimeError101AtTheCaller) {
    RecordingMachine m;
    m.machine.set_video_mode(0x12);
    m.output.fail_writes = true;
    const pc::SourceSite site{"mode.cpp", 42};
    ::testing::internal::CaptureStderr();
    // Stays at -1 if no exit is thrown, so the check below fails in that case too instead of
    // comparing a stale code.
    int code = -1;
    try {
        m.machine.set_video_mode(0x03, site);
    } catch (const pc::ProgramExit& e) {
        code = e.code;
    }
    EXPECT_EQ(code, 101);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find(pc::runtime_error_message(101, site)),
              std::string::npos);
}

} // namespace
