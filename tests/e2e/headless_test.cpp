// The built program run headless (--display=none) with its keys from a pipe.
#include "e2e/process_fixture.h"
#include "support/json_reader.h"
#include "support/png_reader.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

using e2e::defaults_with_mode;

struct ModeCase {
    const char* answer;
    int mode;
    int bytes_per_line;
    int width, height; // the visible window
    int xmax, ymax;    // the virtual screen's largest x and y
};

const ModeCase MODES[] = {
    {"1", 0x0D, 80, 320, 200, 639, 799},
    {"2", 0x10, 120, 640, 350, 959, 539},
    {"3", 0x12, 120, 640, 480, 959, 539},
};

std::optional<test_json::Value> read_state(const std::string& path) {
    return test_json::parse(test::file_contents(path));
}

// The pixel colour at (x, y) of the virtual screen in a dump of the planes.
int vram_pixel(const std::string& vram, int bytes_per_line, int x, int y) {
    const std::size_t offset = static_cast<std::size_t>(y * bytes_per_line + x / 8) & 0xFFFF;
    int colour = 0;
    for (int p = 0; p < 4; ++p)
        if ((static_cast<unsigned char>(vram[p * 65536 + offset]) >> (7 - x % 8) & 1) != 0)
            colour |= 1 << p;
    return colour;
}

TEST(Headless, EachModeRunsItsFramesAndReportsGeometryViewAndSlugs) {
    for (const ModeCase& m : MODES) {
        SCOPED_TRACE(m.answer);
        test::TempDir dir;
        const auto run = e2e::run_vgapan(
            {"--display=none", "--seed=7", "--frames=60", "--dump-state=" + dir.file("s.json"),
             "--dump-vram=" + dir.file("v.bin"), "--screenshot=" + dir.file("shot.png")},
            defaults_with_mode(m.answer));
        ASSERT_FALSE(run.timed_out);
        EXPECT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_NE(run.out.find("Which mode (1-2 only) [1]: "), std::string::npos);

        const auto state = read_state(dir.file("s.json"));
        ASSERT_TRUE(state);
        EXPECT_EQ((*state)["mode"].integer(), m.mode);
        EXPECT_EQ((*state)["bytes_per_line"].integer(), m.bytes_per_line);
        EXPECT_EQ((*state)["frames"].integer(), 60);
        const auto& slugs = (*state)["slugs"];
        ASSERT_EQ(slugs.array.size(), 6U); // the default number of slugs

        // The view is centred on slug 1 as far as the virtual screen allows.
        const int x = static_cast<int>(slugs[0]["x"].integer());
        const int y = static_cast<int>(slugs[0]["y"].integer());
        const int view_x = std::clamp(x - m.width / 2, 0, m.xmax - m.width + 1);
        const int view_y = std::clamp(y - m.height / 2, 0, m.ymax - m.height + 1);
        EXPECT_EQ((*state)["view"]["start_address"].integer(),
                  view_y * m.bytes_per_line + view_x / 8);
        EXPECT_EQ((*state)["view"]["pel_panning"].integer(), view_x % 8);
        for (const auto& slug : slugs.array) {
            EXPECT_GE(slug["color"].integer(), 1);
            EXPECT_LE(slug["color"].integer(), 15);
            EXPECT_GE(slug["direction"].integer(), 0);
            EXPECT_LE(slug["direction"].integer(), 7);
        }

        // The border in colour 1 along the bottom line of the virtual screen.
        const std::string vram = test::file_contents(dir.file("v.bin"));
        ASSERT_EQ(vram.size(), 4U * 65536U);
        for (int bx = 8; bx < m.xmax - 8; bx += 37)
            ASSERT_EQ(vram_pixel(vram, m.bytes_per_line, bx, m.ymax), 1) << bx;

        const auto shot = test_png::read_file(dir.file("shot.png"));
        ASSERT_TRUE(shot);
        EXPECT_EQ(shot->width, m.width);
        EXPECT_EQ(shot->height, m.height);
        EXPECT_EQ(shot->bit_depth, 4);
        ASSERT_EQ(shot->palette.size(), 16U);
        EXPECT_EQ(shot->palette[1], (std::array<unsigned char, 3>{0x00, 0x00, 0xAA}));
        EXPECT_EQ(shot->palette[6], (std::array<unsigned char, 3>{0xAA, 0x55, 0x00}));
    }
}

TEST(Headless, TheSameSeedGivesTheSameRun) {
    test::TempDir dir;
    std::string dumps[2];
    for (int i = 0; i < 2; ++i) {
        const auto run = e2e::run_vgapan(
            {"--display=none", "--seed=12345", "--frames=200", "--dump-state=" + dir.file("s.json"),
             "--dump-vram=" + dir.file("v.bin")},
            "5\n9\n8\n20\n12\ny2\n"); // traces is one key: no Enter after it
        ASSERT_EQ(run.exit_code, 0) << run.err;
        dumps[i] = test::file_contents(dir.file("s.json")) + test::file_contents(dir.file("v.bin"));
    }
    EXPECT_TRUE(dumps[0] == dumps[1]);
    const auto state = read_state(dir.file("s.json"));
    ASSERT_TRUE(state);
    EXPECT_EQ((*state)["slugs"].array.size(), 12U);
    EXPECT_EQ((*state)["mode"].integer(), 0x10);
}

// --trace-io: a line per port access, in frame order; the last start address
// and pel panning written are the view the state dump reports.
TEST(Headless, TheIoTraceEndsWithTheWritesOfTheViewTheStateReports) {
    test::TempDir dir;
    const auto run =
        e2e::run_vgapan({"--display=none", "--seed=77", "--frames=60",
                         "--dump-state=" + dir.file("s.json"), "--trace-io=" + dir.file("io.log")},
                        defaults_with_mode("1"));
    ASSERT_EQ(run.exit_code, 0) << run.err;
    std::istringstream log(test::file_contents(dir.file("io.log")));
    std::string line;
    unsigned long long last_frame = 0;
    unsigned crtc_index = 0, start_high = 0, start_low = 0, panning = 0;
    bool attribute_index = false, attribute_33 = false;
    std::size_t lines = 0;
    while (std::getline(log, line)) {
        unsigned long long frame = 0;
        unsigned port = 0, value = 0;
        char direction[4] = {};
        ASSERT_EQ(std::sscanf(line.c_str(), "%llu %3Xh %3s %2Xh", &frame, &port, direction, &value),
                  4)
            << line;
        ASSERT_GE(frame, last_frame) << line;
        last_frame = frame;
        ++lines;
        if (std::string(direction) == "in") {
            if (port == 0x3DA) attribute_index = true; // the read resets the flip-flop
            continue;
        }
        if (port == 0x3D4) crtc_index = value;
        if (port == 0x3D5 && crtc_index == 0x0C) start_high = value;
        if (port == 0x3D5 && crtc_index == 0x0D) start_low = value;
        if (port == 0x3C0) {
            if (attribute_index)
                attribute_33 = (value & 0x1F) == 0x13;
            else if (attribute_33)
                panning = value;
            attribute_index = !attribute_index;
        }
    }
    EXPECT_GT(lines, 1000U);
    EXPECT_GE(last_frame, 60U);
    const auto state = read_state(dir.file("s.json"));
    ASSERT_TRUE(state);
    EXPECT_EQ((*state)["view"]["start_address"].integer(),
              static_cast<int>(start_high << 8 | start_low));
    EXPECT_EQ((*state)["view"]["pel_panning"].integer(), static_cast<int>(panning & 0x0F));
}

TEST(Headless, TheScreenshotIsTheLastFrameShown) {
    test::TempDir dir;
    // One frame: its picture was scanned out at the retrace inside
    // SETVIEWPOSITION, still at the view (0, 0); only the diagonals, drawn
    // after that retrace, can be in video memory and not yet on screen.
    auto run = e2e::run_vgapan({"--display=none", "--seed=1", "--frames=1",
                                "--dump-vram=" + dir.file("v.bin"),
                                "--screenshot=" + dir.file("shot.png")},
                               defaults_with_mode("1"));
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::string vram = test::file_contents(dir.file("v.bin"));
    auto shot = test_png::read_file(dir.file("shot.png"));
    ASSERT_TRUE(shot);
    ASSERT_EQ(shot->width, 320);
    ASSERT_EQ(shot->height, 200);
    int differences = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const int memory = vram_pixel(vram, 80, x, y);
            if (shot->pixels[static_cast<std::size_t>(y * 320 + x)] != memory) {
                ++differences;
                ASSERT_EQ(memory, 15) << x << "," << y;
            }
        }
    EXPECT_LT(differences, 400);
    EXPECT_EQ(shot->pixels[319], 1);       // the top border
    EXPECT_EQ(shot->pixels[199 * 320], 1); // the left border

    // No frame run: the last picture shown is the one before the set-up drew.
    run = e2e::run_vgapan({"--display=none", "--frames=0", "--screenshot=" + dir.file("shot.png")},
                          defaults_with_mode("1"));
    ASSERT_EQ(run.exit_code, 0) << run.err;
    shot = test_png::read_file(dir.file("shot.png"));
    ASSERT_TRUE(shot);
    EXPECT_TRUE(
        std::all_of(shot->pixels.begin(), shot->pixels.end(), [](auto p) { return p == 0; }));
}

TEST(Headless, EndOfInputAfterTheDialogueEndsTheDemo) {
    test::TempDir dir;
    // No --frames: the end of input is the key, at once.
    auto run = e2e::run_vgapan({"--display=none", "--dump-state=" + dir.file("s.json")},
                               defaults_with_mode("3"));
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    auto state = read_state(dir.file("s.json"));
    ASSERT_TRUE(state);
    EXPECT_EQ((*state)["frames"].integer(), 0);
    EXPECT_EQ((*state)["mode"].integer(), 0x12);

    // Input that ends early: the line reads return what they have, the traces
    // question takes the end as Enter, the mode is then the default.
    run = e2e::run_vgapan({"--display=none", "--dump-state=" + dir.file("s.json")}, "4\n2");
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.out.find("Leave traces (y/n) [n]: N\n"), std::string::npos) << run.out;
    state = read_state(dir.file("s.json"));
    ASSERT_TRUE(state);
    EXPECT_EQ((*state)["mode"].integer(), 0x0D);
    EXPECT_EQ((*state)["slugs"].array.size(), 6U);

    // A key typed ahead ends the demo even with a frame limit.
    run =
        e2e::run_vgapan({"--display=none", "--frames=100000", "--dump-state=" + dir.file("s.json")},
                        defaults_with_mode("1") + "q");
    EXPECT_EQ(run.exit_code, 0) << run.err;
    state = read_state(dir.file("s.json"));
    ASSERT_TRUE(state);
    EXPECT_EQ((*state)["frames"].integer(), 0);
}

TEST(Headless, OutputGoesOutAsWrittenWithNoScreenClearing) {
    const auto run = e2e::run_vgapan({"--display=none", "--frames=1"}, "\n\n\n\n\ny\n");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos); // no terminal codes into a pipe
    // The banner's empty last line, then the prompts one after the other:
    // nothing is echoed when the keys come from a pipe.
    EXPECT_NE(run.out.find("\n\nEnter step rate (1 to 5 recommended) [3]: Enter ball width  "),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Enter # of slug sections (1 to 40 required) [10]: "
                           "Enter # of slugs (1 to 20 required) [6]: Leave traces (y/n) [n]: Y\n"
                           "\nSelect a screen mode:\n    1:  320x200x16, mode 0Dh\n"
                           "    2:  640x350x16, mode 10h\n    3:  640x480x16, mode 12h\n\n"
                           "Which mode (1-2 only) [1]: "),
              std::string::npos)
        << run.out;
}

TEST(Headless, BadOptionsAreRefusedBeforeAnythingHappens) {
    test::TempDir dir;
    const std::vector<std::vector<std::string>> cases = {
        {"--display=vga"},
        {"--seed=-3"},
        {"--frames=x"},
        {"--clock=slow"},
        {"--bogus"},
        {"positional"},
        {"--dump-state=" + dir.file("missing/s.json")},
        {"--screenshot=" + dir.path().string()},
        {"--colors=true"},
        {"--record-scale=2"}, // a scale without a recording
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.front());
        const auto run = e2e::run_vgapan(args, defaults_with_mode("1"));
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_EQ(run.out, ""); // no banner, no dialogue
        EXPECT_EQ(run.err.rfind("vgapan: ", 0), 0U) << run.err;
        EXPECT_NE(run.err.find(args.front().substr(0, args.front().find('='))), std::string::npos)
            << run.err;
    }
    EXPECT_TRUE(dir.entries().empty());

    const auto help = e2e::run_vgapan({"--help"}, "");
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_NE(help.out.find("--dump-state"), std::string::npos);
    const auto version = e2e::run_vgapan({"--version"}, "");
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.out.rfind("vgapan ", 0), 0U);
}

TEST(Headless, AFailedDumpIsReportedWithExitCode1) {
    test::TempDir dir;
    // /dev/full passes the check (a writable device) and fails the write.
    const auto run = e2e::run_vgapan({"--display=none", "--frames=3", "--dump-state=/dev/full",
                                      "--dump-vram=" + dir.file("v.bin")},
                                     defaults_with_mode("1"));
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("vgapan: --dump-state: cannot write '/dev/full'"), std::string::npos)
        << run.err;
    EXPECT_EQ(test::file_contents(dir.file("v.bin")).size(), 4U * 65536U);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"v.bin"});
}

TEST(Headless, AFailedConsoleWriteIsRuntimeError101) {
    // Standard output on a full device, and on a pipe whose reader has gone.
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    int pipe_fds[2];
    ASSERT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
    ::close(pipe_fds[0]);
    for (const int out : {full, pipe_fds[1]}) {
        e2e::Child child({VGAPAN_BINARY, "--display=none", "--frames=3"}, out);
        child.write_input(defaults_with_mode("1"));
        child.close_input();
        const auto done = child.finish(20s);
        EXPECT_EQ(done.exit_code, 101);
        EXPECT_EQ(done.err.rfind("Runtime error 101 at ", 0), 0U) << done.err;
        ::close(out);
    }
}

TEST(Headless, BreakSignalsAtAPromptEndWithExitCode255) {
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        e2e::Child child({VGAPAN_BINARY, "--display=none"});
        ASSERT_TRUE(child.wait_for_output("Enter step rate (1 to 5 recommended) [3]: ", 20s));
        child.send_signal(signal);
        const auto done = child.finish(20s);
        EXPECT_FALSE(done.timed_out);
        EXPECT_EQ(done.exit_code, 255);
        EXPECT_EQ(done.err, "");
    }
}

TEST(Headless, ACtrlCInTheInputIsTheBreak) {
    const auto run = e2e::run_vgapan({"--display=none"}, "5\n\x03\n");
    EXPECT_EQ(run.exit_code, 255);
    EXPECT_EQ(run.out.find("Enter ball height"), std::string::npos) << run.out;
}

TEST(Headless, SigintDuringTheDemoEndsWithExitCode255AndNoDumps) {
    test::TempDir dir;
    e2e::Child child(
        {VGAPAN_BINARY, "--display=none", "--clock=real", "--dump-state=" + dir.file("s.json")});
    child.write_input(defaults_with_mode("1")); // input stays open: the demo runs on
    ASSERT_TRUE(child.wait_for_output("Which mode (1-2 only) [1]: ", 20s));
    std::this_thread::sleep_for(200ms);
    child.send_signal(SIGINT);
    const auto done = child.finish(20s);
    EXPECT_FALSE(done.timed_out);
    EXPECT_EQ(done.exit_code, 255);
    // The program never got back to text mode, so nothing was dumped.
    EXPECT_TRUE(dir.entries().empty());
}

TEST(Headless, RealTimeRunsAtTheDisplaysRateWithoutSpinning) {
    test::TempDir dir;
    // 70 frames of mode 0Dh at 70.086 Hz: one second.
    const auto run = e2e::run_vgapan(
        {"--display=none", "--clock=real", "--frames=70", "--dump-state=" + dir.file("s.json")},
        defaults_with_mode("1"));
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_GE(run.wall_s, 0.95);
    EXPECT_LT(run.wall_s, 3.0);
    // Waiting for the retrace sleeps: most of the second is idle.
    EXPECT_LT(run.cpu_s, 0.5 * run.wall_s) << "cpu " << run.cpu_s << " s";
}

} // namespace
