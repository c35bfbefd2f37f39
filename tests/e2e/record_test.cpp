// --record end to end: the GIF of a seeded run read back with giflib, its
// last image the screenshot of the same run, and a file that is complete or
// absent however the program ends.
#include "e2e/process_fixture.h"
#include "support/gif_reader.h"
#include "support/png_reader.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <thread>

namespace {

using namespace std::chrono_literals;

using e2e::defaults_with_mode;

struct ModeCase {
    const char* answer;
    int width, height;
    double refresh_hz;
};

const ModeCase MODES[] = {
    {"1", 320, 200, 70.086},
    {"2", 640, 350, 70.086},
    {"3", 640, 480, 59.940},
};

std::vector<std::array<unsigned char, 3>> vga_palette() {
    const unsigned char rgb[16][3] = {
        {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
        {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
        {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
        {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF}};
    std::vector<std::array<unsigned char, 3>> out;
    for (const auto& c : rgb) out.push_back({c[0], c[1], c[2]});
    return out;
}

// The GIF image at `scale` taken back to the mode's own pixels.
std::vector<unsigned char> reduced(const test_gif::Picture& p, int width, int height, int scale) {
    std::vector<unsigned char> out(static_cast<std::size_t>(width * height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out[static_cast<std::size_t>(y * width + x)] =
                p.pixels[static_cast<std::size_t>((y * scale) * width * scale + x * scale)];
    return out;
}

TEST(Record, SeededRunGivesTheGifWhoseLastImageIsTheScreenshot) {
    constexpr int FRAMES = 150;
    for (const ModeCase& m : MODES) {
        for (const int scale : {1, 2}) {
            SCOPED_TRACE(std::string("mode ") + m.answer + " scale " + std::to_string(scale));
            test::TempDir dir;
            const auto run = e2e::run_vgapan(
                {"--display=none", "--seed=11", "--frames=" + std::to_string(FRAMES),
                 "--record=" + dir.file("r.gif"), "--record-scale=" + std::to_string(scale),
                 "--screenshot=" + dir.file("s.png")},
                defaults_with_mode(m.answer));
            ASSERT_EQ(run.exit_code, 0) << run.err;
            EXPECT_EQ(dir.entries(), (std::vector<std::string>{"r.gif", "s.png"}));

            EXPECT_EQ(test_gif::signature(dir.file("r.gif")), "GIF89a");
            const auto gif = test_gif::read_file(dir.file("r.gif"));
            ASSERT_TRUE(gif);
            EXPECT_EQ(gif->width, m.width * scale);
            EXPECT_EQ(gif->height, m.height * scale);
            EXPECT_EQ(gif->palette, vga_palette());
            EXPECT_EQ(gif->loop_count, 0);

            // 50 images a second of emulated time: delays of 2 hundredths,
            // longer only where the picture stood still, adding up to the
            // run's length (the demo's frames and the one before them).
            ASSERT_FALSE(gif->pictures.empty());
            int total_cs = 0;
            for (const auto& p : gif->pictures) {
                EXPECT_GE(p.delay_cs, 2);
                EXPECT_EQ(p.delay_cs % 2, 0);
                total_cs += p.delay_cs;
            }
            EXPECT_NEAR(total_cs, 100.0 * FRAMES / m.refresh_hz, 6.0);
            // The view pans every frame, so nearly every sample is an image.
            EXPECT_GE(gif->pictures.size() * 2 + 10, static_cast<std::size_t>(total_cs / 2) * 2);

            const auto shot = test_png::read_file(dir.file("s.png"));
            ASSERT_TRUE(shot);
            ASSERT_EQ(shot->width, m.width);
            ASSERT_EQ(shot->height, m.height);
            EXPECT_EQ(shot->palette, gif->palette);
            EXPECT_TRUE(reduced(gif->pictures.back(), m.width, m.height, scale) == shot->pixels);
        }
    }
}

TEST(Record, ARealTimeRunGivesTheSameGifAsAVirtualOne) {
    test::TempDir dir;
    const std::string input = defaults_with_mode("1");
    const auto virtual_run = e2e::run_vgapan(
        {"--display=none", "--seed=4", "--frames=100", "--record=" + dir.file("v.gif")}, input);
    ASSERT_EQ(virtual_run.exit_code, 0) << virtual_run.err;
    const std::string v = test::file_contents(dir.file("v.gif"));
    EXPECT_GT(v.size(), 1000u);
    // A host that stalls the program for longer than a frame makes it miss a
    // retrace, or lets one catch it halfway through drawing, as a slow PC
    // would, and the recording shows that: the real run has three tries.
    bool same = false;
    for (int attempt = 1; attempt <= 3 && !same; ++attempt) {
        SCOPED_TRACE(attempt);
        const auto real_run = e2e::run_vgapan({"--display=none", "--clock=real", "--seed=4",
                                               "--frames=100", "--record=" + dir.file("r.gif")},
                                              input);
        ASSERT_EQ(real_run.exit_code, 0) << real_run.err;
        EXPECT_GE(real_run.wall_s, 1.3);
        same = v == test::file_contents(dir.file("r.gif"));
    }
    EXPECT_TRUE(same);
}

TEST(Record, ARealTimeRunAtTheLargestScaleCoversItsWholeTime) {
    // At scale 8 the encoder cannot keep 50 images a second of mode 12h on
    // most hosts. The recording may leave pictures out, but covers the
    // run's whole time, ends with the screenshot's frame, and says what it
    // left out. (How long the runs take is printed, not judged.)
    constexpr int FRAMES = 150;
    constexpr int SCALE = 8;
    test::TempDir dir;
    const std::vector<std::string> common = {"--display=none", "--clock=real", "--seed=5",
                                             "--frames=" + std::to_string(FRAMES)};
    const auto plain = e2e::run_vgapan(common, defaults_with_mode("3"));
    ASSERT_EQ(plain.exit_code, 0) << plain.err;
    std::vector<std::string> recorded = common;
    recorded.insert(recorded.end(),
                    {"--record=" + dir.file("r.gif"), "--record-scale=" + std::to_string(SCALE),
                     "--screenshot=" + dir.file("s.png")});
    const auto run = e2e::run_vgapan(recorded, defaults_with_mode("3"));
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // Figures for the log, not a pass mark: the host's load decides them.
    std::printf("real-time 12h, %d frames: %.2f s without a recording, %.2f s at scale %d\n",
                FRAMES, plain.wall_s, run.wall_s, SCALE);

    const auto gif = test_gif::summarize(dir.file("r.gif"));
    ASSERT_TRUE(gif);
    ASSERT_EQ(gif->width, 640 * SCALE);
    int total_cs = 0;
    for (const int delay : gif->delays_cs) total_cs += delay;
    // At least the frames' time; a host too slow for the real clock (a
    // sanitizer build) misses retraces and takes longer, but emulated time
    // on the real clock never runs ahead of the host's.
    EXPECT_GE(total_cs, 100.0 * FRAMES / 59.940 - 6.0);
    EXPECT_LE(total_cs, 100.0 * run.wall_s + 6.0);
    const auto shot = test_png::read_file(dir.file("s.png"));
    ASSERT_TRUE(shot);
    test_gif::Picture last;
    last.pixels = gif->last;
    EXPECT_TRUE(reduced(last, 640, 480, SCALE) == shot->pixels);
    if (run.err.find("were left out") == std::string::npos) {
        EXPECT_TRUE(gif->comments.empty());
    } else {
        ASSERT_EQ(gif->comments.size(), 1u);
        EXPECT_NE(run.err.find(gif->comments[0]), std::string::npos) << run.err;
        std::printf("%s", run.err.c_str());
    }
}

TEST(Record, ABreakDuringARealTimeRunStillLeavesACompleteFile) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        test::TempDir dir;
        e2e::Child child(
            {VGAPAN_BINARY, "--display=none", "--clock=real", "--record=" + dir.file("r.gif")});
        child.write_input(defaults_with_mode("3")); // input stays open: the demo runs on
        ASSERT_TRUE(child.wait_for_output("Which mode (1-2 only) [1]: ", 20s));
        std::this_thread::sleep_for(600ms);
        child.send_signal(signal);
        const auto done = child.finish(30s);
        ASSERT_FALSE(done.timed_out);
        EXPECT_EQ(done.exit_code, 255) << done.err;
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"r.gif"});
        const auto gif = test_gif::read_file(dir.file("r.gif"));
        ASSERT_TRUE(gif);
        EXPECT_EQ(gif->width, 640);
        // An animation of the demo's first moments: how many images depends
        // on how fast the host got the program going.
        EXPECT_GE(gif->pictures.size(), 3u);
    }
}

TEST(Record, AFullDiskIsReportedAndLeavesNoFile) {
    // A file size limit stands in for the full disk; SIGXFSZ ignored, the
    // write fails with EFBIG as it would with ENOSPC.
    test::TempDir dir;
    const std::string command =
        "ulimit -f 40; trap '' XFSZ; exec '" + std::string(VGAPAN_BINARY) +
        "' --display=none --seed=2 --frames=400 '--record=" + dir.file("r.gif") + "'";
    const auto run = e2e::run({"bash", "-c", command}, defaults_with_mode("3"));
    EXPECT_EQ(run.exit_code, 1) << run.err;
    EXPECT_NE(run.err.find("vgapan: --record: cannot write '" + dir.file("r.gif") + "'"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("File too large"), std::string::npos) << run.err;
    EXPECT_TRUE(dir.entries().empty());
    // The demo itself ran to its end.
    EXPECT_NE(run.out.find("Which mode"), std::string::npos);
}

TEST(Record, ARunWithoutFramesWritesNoFileAndSaysSo) {
    test::TempDir dir;
    e2e::Child child({VGAPAN_BINARY, "--display=none", "--record=" + dir.file("r.gif")});
    ASSERT_TRUE(child.wait_for_output("Enter step rate", 20s));
    child.send_signal(SIGINT);
    const auto done = child.finish(20s);
    EXPECT_EQ(done.exit_code, 255);
    EXPECT_TRUE(dir.entries().empty());
    EXPECT_NE(done.err.find("--record"), std::string::npos) << done.err;
}

TEST(Record, BadRecordOptionsAreRefusedBeforeAnythingHappens) {
    test::TempDir dir;
    const std::vector<std::vector<std::string>> cases = {
        {"--record=" + dir.file("r.gif"), "--record-scale=0"},
        {"--record=" + dir.file("r.gif"), "--record-scale=9"},
        {"--record=" + dir.file("r.gif"), "--record-scale=two"},
        {"--record-scale=2"}, // a scale without a recording
        {"--record=" + dir.file("missing/r.gif")},
        {"--record=" + dir.path().string()},
        {"--record=" + dir.file("same"), "--screenshot=" + dir.file("same")},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.back());
        std::vector<std::string> all = {"--display=none"};
        all.insert(all.end(), args.begin(), args.end());
        const auto run = e2e::run_vgapan(all, defaults_with_mode("1"));
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_TRUE(run.out.empty()) << run.out;
        EXPECT_EQ(run.err.rfind("vgapan: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find("--record"), std::string::npos) << run.err;
        EXPECT_TRUE(dir.entries().empty());
    }
}

} // namespace
