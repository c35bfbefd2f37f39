// --record: the GIF sampled from the presented frames every 20 ms of
// emulated time, read back with giflib; a file that is complete or absent.
#include "host/files/gif_recorder.h"
#include "support/gif_reader.h"
#include "support/temp_dir.h"

#include "support/vga_colours.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using host::GifRecorder;

// Mode 0Dh's frame: 449 lines of 800 dots.
constexpr std::uint64_t FRAME_TICKS = 449 * 800;
constexpr std::uint64_t FIRST_TICKS = 1'000'000;

using test::VGA_COLOURS;

class CountingDisplay final : public pc::Display {
public:
    int mode_changes = 0;
    int frames = 0;
    std::uint64_t last_number = 0;
    void mode_changed(const pc::ModeInfo&) override { ++mode_changes; }
    void present(const pc::Frame& f, const pc::VideoMemory&) override {
        ++frames;
        last_number = f.number;
    }
};

// Picture `id`: a bar 10 pixels wide at x = id, in colour 1 + id % 15, over
// a fixed background pattern.
pc::Frame picture(int id, std::uint64_t ticks, int width = 320, int height = 200) {
    pc::Frame f;
    f.width = width;
    f.height = height;
    f.scan_lines_per_row = 2;
    f.ticks = ticks;
    f.palette = VGA_COLOURS;
    f.pixels.resize(static_cast<std::size_t>(width * height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            f.pixels[static_cast<std::size_t>(y * width + x)] =
                x >= id % width && x < id % width + 10
                    ? static_cast<std::uint8_t>(1 + id % 15)
                    : static_cast<std::uint8_t>((x ^ y) & 1 ? 8 : 0);
    return f;
}

pc::ModeInfo mode_0d() {
    pc::ModeInfo m;
    m.mode = 0x0D;
    m.graphics = true;
    m.width = 320;
    m.height = 200;
    m.scan_lines_per_row = 2;
    return m;
}

// Turns a palette into the form the GIF reader returns, entry by entry in the same order, so the
// two can be compared directly.
std::vector<std::array<unsigned char, 3>> as_table(const pc::Palette16& p) {
    std::vector<std::array<unsigned char, 3>> out;
    for (const pc::Rgb& c : p) out.push_back({c.r, c.g, c.b});
    return out;
}

// One image the GIF should hold: the number to give picture() and the time it is shown, in
// hundredths of a second, the unit GIF uses. One 20 ms sample is 2.
struct Expected {
    int id;
    int delay_cs;
};

// What a viewer should see: at every 20 ms of emulated time from the first
// frame the newest frame presented by then, the last frame at the end, and
// equal pictures in a row joined into one image.
std::vector<Expected> expected_images(const std::vector<std::uint64_t>& ticks,
                                      const std::vector<int>& ids) {
    // First the picture number seen at each sample time. Both vectors must be of the same length
    // and not empty, and the ticks must rise. The loop stops short of the last frame's time
    // because that frame is added by itself below.
    std::vector<int> samples;
    for (std::uint64_t t = ticks.front(); t < ticks.back(); t += host::SAMPLE_TICKS) {
        // The search starts afresh for each sample. With frames about 14.3 ms apart, the samples
        // at 0, 20, 40 and 60 ms find frames 0, 1, 2 and 4: frame 3 came and went between two
        // samples.
        std::size_t newest = 0;
        while (newest + 1 < ticks.size() && ticks[newest + 1] <= t) ++newest;
        samples.push_back(ids[newest]);
    }
    samples.push_back(ids.back());
    std::vector<Expected> images;
    for (const int id : samples) {
        // A GIF delay is a 16-bit number, and in steps of 2 the largest is 65534. An image that
        // has reached it is closed and the same picture starts another. Samples 1, 1, 2 become
        // picture 1 for 4 and picture 2 for 2.
        if (!images.empty() && images.back().id == id && images.back().delay_cs < 65534)
            images.back().delay_cs += 2;
        else
            images.push_back({id, 2});
    }
    return images;
}

// Compares every image of the animation with the picture its number stands for. A failed ASSERT
// leaves this helper but not the test that called it.
void expect_animation(const test_gif::Animation& a, const std::vector<Expected>& expected,
                      int scale = 1) {
    ASSERT_EQ(a.pictures.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("image " + std::to_string(i));
        const test_gif::Picture& p = a.pictures[i];
        EXPECT_EQ(p.delay_cs, expected[i].delay_cs);
        // Each image stays on the canvas when its time is up, which is what lets the next one
        // carry just the part that changed.
        EXPECT_EQ(p.disposal, DISPOSE_DO_NOT);
        // The time stamp does not affect the pixels, so 0 will do. Dividing by the scale maps each
        // enlarged block to one source pixel: at scale 3, x = 0 to 2 read column 0 and x = 959
        // reads column 319.
        const pc::Frame f = picture(expected[i].id, 0);
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x)
                ASSERT_EQ(p.pixels[static_cast<std::size_t>(y * a.width + x)],
                          f.pixels[static_cast<std::size_t>(y / scale * 320 + x / scale)])
                    << x << ',' << y;
    }
}

// Presents frames `ids` at the frame rate of mode 0Dh (or at `ticks`).
void present_all(GifRecorder& r, const std::vector<int>& ids, std::vector<std::uint64_t>& ticks) {
    // The ticks go in and out: an empty vector is filled here so that the caller can hand the same
    // times to expected_images, and a filled one is used as it is and needs an entry for each id.
    // The pixels come with the frame, so one blank memory serves all calls.
    static const pc::VideoMemory memory{};
    if (ticks.empty())
        for (std::size_t i = 0; i < ids.size(); ++i) ticks.push_back(FIRST_TICKS + i * FRAME_TICKS);
    r.mode_changed(mode_0d());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        pc::Frame f = picture(ids[i], ticks[i]);
        // Numbers start at 1, so the last number a display sees equals the count of frames.
        f.number = i + 1;
        r.present(f, memory);
    }
}

TEST(GifRecorder, SamplesTheNewestFrameEvery20MsOfEmulatedTime) {
    test::TempDir dir;
    CountingDisplay shown;
    std::vector<int> ids;
    for (int i = 0; i < 50; ++i) ids.push_back(i * 3); // every frame a new picture
    std::vector<std::uint64_t> ticks;
    {
        GifRecorder r({dir.file("a.gif"), 1}, shown);
        present_all(r, ids, ticks);
        std::string error;
        ASSERT_EQ(r.finish(error), GifRecorder::Outcome::Written) << error;
        EXPECT_EQ(r.statistics().images, expected_images(ticks, ids).size());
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

TEST(GifRecorder, EqualSamplesInARowBecomeOneLongerImage) {
    test::TempDir dir;
    CountingDisplay shown;
    std::vector<int> ids;
    for (int i = 0; i < 100; ++i) ids.push_back(i / 25); // a new picture every 25 frames
    std::vector<std::uint64_t> ticks;
    GifRecorder r({dir.file("b.gif"), 1}, shown);
    present_all(r, ids, ticks);
    std::string error;
    ASSERT_EQ(r.finish(error), GifRecorder::Outcome::Written) << error;
    const auto a = test_gif::read_file(dir.file("b.gif"));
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

TEST(GifRecorder, LongStillsAreSplitAtTheLongestGifDelay) {
    test::TempDir dir;
    CountingDisplay shown;
    // A second frame 11 minutes after the first: 33,000 samples of the first.
    const std::vector<int> ids = {1, 2};
    std::vector<std::uint64_t> ticks = {FIRST_TICKS, FIRST_TICKS + 660 * pc::TICKS_PER_SECOND};
    GifRecorder r({dir.file("c.gif"), 1}, shown);
    present_all(r, ids, ticks);
    std::string error;
    ASSERT_EQ(r.finish(error), GifRecorder::Outcome::Written) << error;
    const auto a = test_gif::read_file(dir.file("c.gif"));
    ASSERT_TRUE(a);
    ASSERT_EQ(a->pictures.size(), 3u);
    EXPECT_EQ(a->pictures[0].delay_cs, 65534);
    EXPECT_EQ(a->pictures[1].delay_cs, 66000 - 65534);
    EXPECT_EQ(a->pictures[2].delay_cs, 2);
    EXPECT_EQ(a->pictures[1].pixels, a->pictures[0].pixels);
}

TEST(GifRecorder, ScaleEnlargesEachPixel) {
    test::TempDir dir;
    CountingDisplay shown;
    const std::vector<int> ids = {0, 7, 30, 31};
    std::vector<std::uint64_t> ticks;
    GifRecorder r({dir.file("d.gif"), 3}, shown);
    present_all(r, ids, ticks);
    std::string error;
    ASSERT_EQ(r.finish(error), GifRecorder::Outcome::Written) << error;
    const auto a = test_gif::read_file(dir.file("d.gif"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->width, 960);
    EXPECT_EQ(a->height, 600);
    expect_animation(*a, expected_images(ticks, ids), 3);
}

TEST(GifRecorder, APaletteChangeGoesInAsTheImagesOwnColours) {
    test::TempDir dir;
    CountingDisplay shown;
    GifRecorder r({dir.file("e.gif"), 1}, shown);
    r.mode_changed(mode_0d());
    const pc::VideoMemory memory{};
    pc::Palette16 changed = VGA_COLOURS;
    changed[8] = {0x12, 0x34, 0x56};
    for (int i = 0; i < 6; ++i) {
        pc::Frame f = picture(5, FIRST_TICKS + static_cast<std::uint64_t>(i) * host::SAMPLE_TICKS);
        if (i >= 3) f.palette = changed;
        r.present(f, memory);
    }
    std::string error;
    ASSERT_EQ(r.finish(error), GifRecorder::Outcome::Written) << error;
    const auto a = test_gif::read_file(dir.file("e.gif"));
    ASSERT_TRUE(a);
    ASSERT_EQ(a->pictures.size(), 2u);
    EXPECT_EQ(a->pictures[0].palette, as_table(VGA_COLOURS));
    EXPECT_EQ(a->pictures[1].palette, as_table(changed));
    // Every pixel changes colour, so the whole picture is drawn again.
    EXPECT_EQ(a->pictures[1].width, 320);
    EXPECT_EQ(a->pictures[1].height, 200);
    EXPECT_EQ(a->pictures[0].delay_cs, 6);
}

TEST(GifRecorder, FramesOfAnotherSizeAreCutOrFilledOutToTheFirst) {
    // A program that reprograms the CRTC changes the visible size; the GIF
    // keeps the first size, the picture at its top left.
    test::TempDir dir;
    CountingDisplay shown;
    GifRecorder r({dir.file("s.gif"), 1}, shown);
    r.mode_changed(mode_0d());
    const pc::VideoMemory memory{};
    const pc::Frame frames[] = {picture(5, 0), picture(40, 0, 160, 100), picture(70, 0, 400, 240)};
    for (int i = 0; i < 9; ++i) {
        pc::Frame f = frames[i / 3];
        f.ticks = FIRST_TICKS + static_cast<std::uint64_t>(i) * host::SAMPLE_TICKS;
        r.present(f, memory);
    }
    std::string error;
    ASSERT_EQ(r.finish(error), GifRecorder::Outcome::Written) << error;
    const auto a = test_gif::read_file(dir.file("s.gif"));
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
        const pc::Frame& f = frames[i];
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

TEST(GifRecorder, OnlyTheFirstGraphicsModeIsRecorded) {
    test::TempDir dir;
    CountingDisplay shown;
    GifRecorder r({dir.file("f.gif"), 1}, shown);
    std::vector<std::uint64_t> ticks;
    present_all(r, {1, 2, 3}, ticks);
    pc::ModeInfo text;
    r.mode_changed(text);
    r.mode_changed(mode_0d());
    const pc::VideoMemory memory{};
    r.present(picture(99, ticks.back() + FRAME_TICKS, 640, 480), memory);
    std::string error;
    ASSERT_EQ(r.finish(error), GifRecorder::Outcome::Written) << error;
    EXPECT_EQ(shown.frames, 4);
    const auto a = test_gif::read_file(dir.file("f.gif"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->width, 320);
    expect_animation(*a, expected_images(ticks, {1, 2, 3}));
    // Finishing again changes nothing.
    EXPECT_EQ(r.finish(error), GifRecorder::Outcome::Written);
}

TEST(GifRecorder, WithoutFramesNothingIsWritten) {
    test::TempDir dir;
    CountingDisplay shown;
    GifRecorder r({dir.file("g.gif"), 1}, shown);
    std::string error;
    EXPECT_EQ(r.finish(error), GifRecorder::Outcome::NothingRecorded);
    EXPECT_TRUE(dir.entries().empty());
}

TEST(GifRecorder, TheFileAppearsWholeAndReplacesTheOldOneOnlyAtTheEnd) {
    test::TempDir dir;
    const std::string path = dir.file("h.gif");
    { std::ofstream(path) << "old"; }
    ::chmod(path.c_str(), 0640);
    CountingDisplay shown;
    {
        GifRecorder r({path, 1}, shown);
        std::vector<std::uint64_t> ticks;
        present_all(r, {1, 2, 3, 4, 5, 6}, ticks);
        // While recording: the old file as it was, and a hidden temporary.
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

TEST(GifRecorder, AFileThatCannotBeMadeIsReportedAndTheDisplayGoesOn) {
    test::TempDir dir;
    CountingDisplay shown;
    const std::string path = dir.file("missing/i.gif");
    GifRecorder r({path, 1}, shown);
    std::vector<std::uint64_t> ticks;
    present_all(r, {1, 2, 3}, ticks);
    EXPECT_EQ(shown.frames, 3);
    std::string error;
    EXPECT_EQ(r.finish(error), GifRecorder::Outcome::Failed);
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

TEST(GifRecorder, AWriteErrorRemovesTheTemporaryAndIsReported) {
    // A file size limit stands in for a full disk: writes past it fail.
    test::TempDir dir;
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 40000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);

    CountingDisplay shown;
    GifRecorder r({dir.file("j.gif"), 1}, shown);
    r.mode_changed(mode_0d());
    std::mt19937 random(3);
    const pc::VideoMemory memory{};
    for (int i = 0; i < 20; ++i) {
        pc::Frame f = picture(0, FIRST_TICKS + static_cast<std::uint64_t>(i) * FRAME_TICKS);
        for (auto& p : f.pixels) p = static_cast<std::uint8_t>(random() & 15); // no compression
        r.present(f, memory);
    }
    std::string error;
    const auto outcome = r.finish(error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ(outcome, GifRecorder::Outcome::Failed);
    EXPECT_NE(error.find("File too large"), std::string::npos) << error;
    EXPECT_TRUE(dir.entries().empty());
    EXPECT_EQ(shown.frames, 20);
}

TEST(GifRecorder, ChangedRectangleBoundsEveryDifference) {
    const int w = 16, h = 8;
    std::vector<std::uint8_t> a(static_cast<std::size_t>(w * h), 0), b = a;
    // Equal pictures give a width of 0, the sign that nothing has changed.
    EXPECT_EQ(host::changed_rect(a, b, w, h).w, 0);
    b[static_cast<std::size_t>(2 * w + 5)] = 1;
    EXPECT_EQ(host::changed_rect(a, b, w, h), (host::PixelRect{5, 2, 1, 1}));
    // The earlier difference at (5, 2) stays, and (1, 6) and (15, 4) join it. Columns 1 to 15 and
    // rows 2 to 6 are included at both ends, so the rectangle is 15 wide and 5 high.
    b[static_cast<std::size_t>(6 * w + 1)] = 3;
    b[static_cast<std::size_t>(4 * w + 15)] = 3;
    EXPECT_EQ(host::changed_rect(a, b, w, h), (host::PixelRect{1, 2, 15, 5}));
}

} // namespace
