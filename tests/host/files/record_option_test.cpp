// --record: the GIF sampled from the presented frames every 20 ms of
// emulated time, read back with giflib; a file that is complete or absent.
#include "host/files/capture.h"
#include "support/gif_reader.h"
#include "support/temp_dir.h"

#include "host/files/test_frames.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using Outcome = host::Capture::RecordOutcome;
using test::VGA_COLOURS;
using test_frames::CountingDisplay;
using test_frames::FIRST_TICKS;
using test_frames::FRAME_TICKS;
using test_frames::mode_0d;
using test_frames::picture;
using namespace std::chrono_literals;

// The recording waits for its encoder, so that every sample is kept however
// fast the frames come (as on the virtual clock).
constexpr bool WAIT = true;

// --record=path at `scale`, in front of `shown`; no host keys.
host::Capture recorder(const std::string& path, int scale, bool wait, pc::Display& shown) {
    return host::Capture({{}, path, scale, wait},
                         std::make_shared<host::CaptureRequests>(host::CaptureReport{}), shown);
}

std::vector<std::array<unsigned char, 3>> as_table(const pc::Palette16& p) {
    std::vector<std::array<unsigned char, 3>> out;
    for (const pc::Rgb& c : p) out.push_back({c.r, c.g, c.b});
    return out;
}

struct Expected {
    int id;
    int delay_cs;
};

// What a viewer should see: at every 20 ms of emulated time from the first
// frame the newest frame presented by then, the last frame at the end, and
// equal pictures in a row joined into one image.
std::vector<Expected> expected_images(const std::vector<std::uint64_t>& ticks,
                                      const std::vector<int>& ids) {
    std::vector<int> samples;
    for (std::uint64_t t = ticks.front(); t < ticks.back(); t += host::SAMPLE_TICKS) {
        std::size_t newest = 0;
        while (newest + 1 < ticks.size() && ticks[newest + 1] <= t) ++newest;
        samples.push_back(ids[newest]);
    }
    samples.push_back(ids.back());
    std::vector<Expected> images;
    for (const int id : samples) {
        if (!images.empty() && images.back().id == id && images.back().delay_cs < 65534)
            images.back().delay_cs += 2;
        else
            images.push_back({id, 2});
    }
    return images;
}

void expect_animation(const test_gif::Animation& a, const std::vector<Expected>& expected,
                      int scale = 1) {
    ASSERT_EQ(a.pictures.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("image " + std::to_string(i));
        const test_gif::Picture& p = a.pictures[i];
        EXPECT_EQ(p.delay_cs, expected[i].delay_cs);
        EXPECT_EQ(p.disposal, DISPOSE_DO_NOT);
        const pc::Frame f = picture(expected[i].id, 0);
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x)
                ASSERT_EQ(p.pixels[static_cast<std::size_t>(y * a.width + x)],
                          f.pixels[static_cast<std::size_t>(y / scale * 320 + x / scale)])
                    << x << ',' << y;
    }
}

// Frames `ids` at the frame rate of mode 0Dh (or at `ticks`), numbered from 1.
std::vector<pc::Frame> frames_of(const std::vector<int>& ids, std::vector<std::uint64_t>& ticks) {
    if (ticks.empty())
        for (std::size_t i = 0; i < ids.size(); ++i) ticks.push_back(FIRST_TICKS + i * FRAME_TICKS);
    std::vector<pc::Frame> frames;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        frames.push_back(picture(ids[i], ticks[i]));
        frames.back().number = i + 1;
    }
    return frames;
}

// Mode 0Dh set, then `frames` presented.
void present_all(host::Capture& r, const std::vector<pc::Frame>& frames) {
    static const pc::VideoMemory memory{};
    r.mode_changed(mode_0d());
    for (const pc::Frame& f : frames) r.present(pc::ReadyFrame(f, memory));
}

void present_all(host::Capture& r, const std::vector<int>& ids, std::vector<std::uint64_t>& ticks) {
    present_all(r, frames_of(ids, ticks));
}

// --record of `frames` at `scale`, waiting for the encoder, read back.
std::optional<test_gif::Animation> recorded(const std::vector<pc::Frame>& frames, int scale = 1) {
    test::TempDir dir;
    CountingDisplay shown;
    host::Capture r = recorder(dir.file("r.gif"), scale, WAIT, shown);
    present_all(r, frames);
    std::string error;
    EXPECT_EQ(r.record_outcome(error), Outcome::Written) << error;
    return test_gif::read_file(dir.file("r.gif"));
}

TEST(RecordOption, SamplesTheNewestFrameEvery20MsOfEmulatedTime) {
    test::TempDir dir;
    CountingDisplay shown;
    std::vector<int> ids;
    for (int i = 0; i < 50; ++i) ids.push_back(i * 3); // every frame a new picture
    std::vector<std::uint64_t> ticks;
    {
        host::Capture r = recorder(dir.file("a.gif"), 1, WAIT, shown);
        present_all(r, ids, ticks);
        std::string error;
        ASSERT_EQ(r.record_outcome(error), Outcome::Written) << error;
        EXPECT_EQ(r.record_statistics().images, expected_images(ticks, ids).size());
    }
    // The display behind saw every frame, untouched.
    EXPECT_EQ(shown.frames, 50);
    EXPECT_EQ(shown.last_number, 50u);
    EXPECT_EQ(shown.mode_changes, 1);

    EXPECT_EQ(test_gif::signature(dir.file("a.gif")), "GIF89a");
    const auto a = test_gif::read_file(dir.file("a.gif"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->width, 320);
    EXPECT_EQ(a->height, 200);
    EXPECT_EQ(a->palette, as_table(VGA_COLOURS));
    EXPECT_EQ(a->loop_count, 0);
    // 50 frames at 70 Hz are 0.7 s: 35 samples, the last frame the last image.
    const auto expected = expected_images(ticks, ids);
    EXPECT_EQ(expected.size(), 36u);
    expect_animation(*a, expected);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"a.gif"});
}

TEST(RecordOption, EqualSamplesInARowBecomeOneLongerImage) {
    std::vector<int> ids;
    for (int i = 0; i < 100; ++i) ids.push_back(i / 25); // a new picture every 25 frames
    std::vector<std::uint64_t> ticks;
    const auto a = recorded(frames_of(ids, ticks));
    ASSERT_TRUE(a);
    const auto expected = expected_images(ticks, ids);
    EXPECT_EQ(expected.size(), 4u);
    expect_animation(*a, expected);
    // Images after the first hold only the part that changed.
    for (std::size_t i = 1; i < a->pictures.size(); ++i) {
        EXPECT_LT(a->pictures[i].width, 320 / 4);
        EXPECT_EQ(a->pictures[i].height, 200);
    }
}

TEST(RecordOption, LongStillsAreSplitAtTheLongestGifDelay) {
    // A second frame 11 minutes after the first: 33,000 samples of the first.
    const std::vector<int> ids = {1, 2};
    std::vector<std::uint64_t> ticks = {FIRST_TICKS, FIRST_TICKS + 660 * pc::TICKS_PER_SECOND};
    const auto a = recorded(frames_of(ids, ticks));
    ASSERT_TRUE(a);
    ASSERT_EQ(a->pictures.size(), 3u);
    EXPECT_EQ(a->pictures[0].delay_cs, 65534);
    EXPECT_EQ(a->pictures[1].delay_cs, 66000 - 65534);
    EXPECT_EQ(a->pictures[2].delay_cs, 2);
    EXPECT_EQ(a->pictures[1].pixels, a->pictures[0].pixels);
}

TEST(RecordOption, ScaleEnlargesEachPixel) {
    const std::vector<int> ids = {0, 7, 30, 31};
    std::vector<std::uint64_t> ticks;
    const auto a = recorded(frames_of(ids, ticks), 3);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->width, 960);
    EXPECT_EQ(a->height, 600);
    expect_animation(*a, expected_images(ticks, ids), 3);
}

TEST(RecordOption, APaletteChangeGoesInAsTheImagesOwnColours) {
    pc::Palette16 changed = VGA_COLOURS;
    changed[8] = {0x12, 0x34, 0x56};
    std::vector<pc::Frame> frames;
    for (int i = 0; i < 6; ++i) {
        frames.push_back(
            picture(5, FIRST_TICKS + static_cast<std::uint64_t>(i) * host::SAMPLE_TICKS));
        if (i >= 3) frames.back().palette = changed;
    }
    const auto a = recorded(frames);
    ASSERT_TRUE(a);
    ASSERT_EQ(a->pictures.size(), 2u);
    EXPECT_EQ(a->pictures[0].palette, as_table(VGA_COLOURS));
    EXPECT_EQ(a->pictures[1].palette, as_table(changed));
    // Every pixel changes colour, so the whole picture is drawn again.
    EXPECT_EQ(a->pictures[1].width, 320);
    EXPECT_EQ(a->pictures[1].height, 200);
    EXPECT_EQ(a->pictures[0].delay_cs, 6);
}

TEST(RecordOption, FramesOfAnotherSizeAreCutOrFilledOutToTheFirst) {
    // A program that reprograms the CRTC changes the visible size; the GIF
    // keeps the first size, the picture at its top left.
    const pc::Frame shapes[] = {picture(5, 0), picture(40, 0, 160, 100), picture(70, 0, 400, 240)};
    std::vector<pc::Frame> frames;
    for (int i = 0; i < 9; ++i) {
        frames.push_back(shapes[i / 3]);
        frames.back().ticks = FIRST_TICKS + static_cast<std::uint64_t>(i) * host::SAMPLE_TICKS;
    }
    const auto a = recorded(frames);
    ASSERT_TRUE(a);
    ASSERT_EQ(a->width, 320);
    ASSERT_EQ(a->height, 200);
    ASSERT_EQ(a->pictures.size(), 3u);
    std::vector<unsigned char> canvas(320 * 200, 0);
    for (std::size_t i = 0; i < 3; ++i) {
        const test_gif::Picture& p = a->pictures[i];
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                canvas[static_cast<std::size_t>((p.top + y) * 320 + p.left + x)] =
                    p.pixels[static_cast<std::size_t>(y * p.width + x)];
        const pc::Frame& f = shapes[i];
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                const unsigned char want = x < f.width && y < f.height
                                               ? f.pixels[static_cast<std::size_t>(y * f.width + x)]
                                               : 0;
                ASSERT_EQ(canvas[static_cast<std::size_t>(y * 320 + x)], want)
                    << "image " << i << " at " << x << ',' << y;
            }
    }
}

TEST(RecordOption, OnlyTheFirstGraphicsModeIsRecorded) {
    test::TempDir dir;
    CountingDisplay shown;
    host::Capture r = recorder(dir.file("f.gif"), 1, WAIT, shown);
    std::vector<std::uint64_t> ticks;
    present_all(r, {1, 2, 3}, ticks);
    pc::ModeInfo text;
    r.mode_changed(text);
    r.mode_changed(mode_0d());
    const pc::VideoMemory memory{};
    r.present(pc::ReadyFrame(picture(99, ticks.back() + FRAME_TICKS, 640, 480), memory));
    std::string error;
    ASSERT_EQ(r.record_outcome(error), Outcome::Written) << error;
    EXPECT_EQ(shown.frames, 4);
    const auto a = test_gif::read_file(dir.file("f.gif"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->width, 320);
    expect_animation(*a, expected_images(ticks, {1, 2, 3}));
    // Finishing again changes nothing.
    EXPECT_EQ(r.record_outcome(error), Outcome::Written);
}

TEST(RecordOption, WithoutFramesNothingIsWritten) {
    test::TempDir dir;
    CountingDisplay shown;
    host::Capture r = recorder(dir.file("g.gif"), 1, WAIT, shown);
    std::string error;
    EXPECT_EQ(r.record_outcome(error), Outcome::NothingRecorded);
    EXPECT_TRUE(dir.entries().empty());
}

TEST(RecordOption, TheFileAppearsWholeAndReplacesTheOldOneOnlyAtTheEnd) {
    test::TempDir dir;
    const std::string path = dir.file("h.gif");
    { std::ofstream(path) << "old"; }
    ::chmod(path.c_str(), 0640);
    CountingDisplay shown;
    {
        host::Capture r = recorder(path, 1, WAIT, shown);
        std::vector<std::uint64_t> ticks;
        present_all(r, {1, 2, 3, 4, 5, 6}, ticks);
        // While recording: the old file as it was, and a hidden temporary
        // (made by the file worker with the first image).
        for (int i = 0; i < 500 && dir.entries().size() < 2; ++i) std::this_thread::sleep_for(10ms);
        EXPECT_EQ(test::file_contents(path), "old");
        EXPECT_EQ(dir.entries().size(), 2u);
        // The destructor finishes a recording the host did not finish.
    }
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"h.gif"});
    EXPECT_TRUE(test_gif::read_file(path));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(RecordOption, ADirectoryMovedDuringTheRecordingGetsTheFileAndNoTemporary) {
    test::TempDir dir;
    std::filesystem::create_directory(dir.file("out"));
    CountingDisplay shown;
    host::Capture r = recorder(dir.file("out/m.gif"), 1, WAIT, shown);
    std::vector<std::uint64_t> ticks;
    present_all(r, {1, 2, 3, 4, 5, 6}, ticks);
    for (int i = 0; i < 500 && std::filesystem::is_empty(dir.file("out")); ++i)
        std::this_thread::sleep_for(10ms);
    std::filesystem::rename(dir.file("out"), dir.file("moved"));
    std::string error;
    ASSERT_EQ(r.record_outcome(error), Outcome::Written) << error;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"moved"});
    std::vector<std::string> moved;
    for (const auto& e : std::filesystem::directory_iterator(dir.file("moved")))
        moved.push_back(e.path().filename());
    EXPECT_EQ(moved, std::vector<std::string>{"m.gif"});
    EXPECT_TRUE(test_gif::read_file(dir.file("moved/m.gif")));
}

TEST(RecordOption, AFileThatCannotBeMadeIsReportedAndTheDisplayGoesOn) {
    test::TempDir dir;
    CountingDisplay shown;
    const std::string path = dir.file("missing/i.gif");
    host::Capture r = recorder(path, 1, WAIT, shown);
    std::vector<std::uint64_t> ticks;
    present_all(r, {1, 2, 3}, ticks);
    EXPECT_EQ(shown.frames, 3);
    std::string error;
    EXPECT_EQ(r.record_outcome(error), Outcome::Failed);
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find("does not exist"), std::string::npos) << error;
}

TEST(RecordOption, AWriteErrorRemovesTheTemporaryAndIsReported) {
    // A file size limit stands in for a full disk: writes past it fail.
    test::TempDir dir;
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 40000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);

    CountingDisplay shown;
    host::Capture r = recorder(dir.file("j.gif"), 1, WAIT, shown);
    r.mode_changed(mode_0d());
    std::mt19937 random(3);
    const pc::VideoMemory memory{};
    for (int i = 0; i < 20; ++i) {
        pc::Frame f = picture(0, FIRST_TICKS + static_cast<std::uint64_t>(i) * FRAME_TICKS);
        for (auto& p : f.pixels) p = static_cast<std::uint8_t>(random() & 15); // no compression
        r.present(pc::ReadyFrame(f, memory));
    }
    std::string error;
    const auto outcome = r.record_outcome(error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ(outcome, Outcome::Failed);
    EXPECT_NE(error.find("File too large"), std::string::npos) << error;
    EXPECT_TRUE(dir.entries().empty());
    EXPECT_EQ(shown.frames, 20);
}

TEST(RecordOption, AnEncoderThatFallsBehindCostsPicturesNotTime) {
    // The encoder writes into a pipe nobody reads yet: it soon blocks, its
    // queue fills, and the frames must still pass at once. Pictures are
    // then left out, the one before each gap shown for its time, and the
    // file says so.
    test::TempDir dir;
    const std::string fifo = dir.file("slow.gif");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    CountingDisplay shown;
    host::Capture r = recorder(fifo, 8, !WAIT, shown);
    std::vector<int> ids(400);
    for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = static_cast<int>(i * 7 % 300);
    std::vector<std::uint64_t> ticks;
    present_all(r, ids, ticks);
    EXPECT_EQ(shown.frames, 400);

    std::string bytes;
    std::thread drain([&] {
        char buffer[65536];
        // The worker opens the FIFO with the first image, which may come
        // after this starts: until bytes have come, an end of file only
        // means that no writer is there yet.
        const auto give_up = std::chrono::steady_clock::now() + 20s;
        while (bytes.empty() && std::chrono::steady_clock::now() < give_up) {
            pollfd ready{reader, POLLIN, 0};
            ::poll(&ready, 1, 100);
            if (const ssize_t n = ::read(reader, buffer, sizeof buffer); n > 0)
                bytes.append(buffer, static_cast<std::size_t>(n));
        }
        ::fcntl(reader, F_SETFL, 0);
        for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, static_cast<std::size_t>(n));
    });
    std::string error;
    const auto outcome = r.record_outcome(error);
    drain.join();
    ::close(reader);
    ASSERT_EQ(outcome, Outcome::Written) << error;

    const auto stats = r.record_statistics();
    EXPECT_GT(stats.dropped, 0u);
    const std::string copy = dir.file("copy.gif");
    std::ofstream(copy, std::ios::binary) << bytes;
    const auto a = test_gif::read_file(copy);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->pictures.size(), stats.images);
    EXPECT_LT(a->pictures.size(), expected_images(ticks, ids).size());
    int total_cs = 0;
    for (const auto& p : a->pictures) total_cs += p.delay_cs;
    EXPECT_EQ(static_cast<std::uint64_t>(total_cs), stats.samples * host::SAMPLE_CS)
        << "the time the pictures cover is the run's";
    // The last image is the last frame, whatever was left out before it.
    const pc::Frame last = picture(ids.back(), 0);
    for (int y = 0; y < a->height; y += 8)
        for (int x = 0; x < a->width; x += 8)
            ASSERT_EQ(a->pictures.back().pixels[static_cast<std::size_t>(y * a->width + x)],
                      last.pixels[static_cast<std::size_t>(y / 8 * 320 + x / 8)]);
    ASSERT_EQ(a->comments.size(), 1u);
    EXPECT_NE(
        a->comments[0].find(std::to_string(stats.dropped) + " of " + std::to_string(stats.samples)),
        std::string::npos)
        << a->comments[0];
}

} // namespace
