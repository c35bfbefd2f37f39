// The host keys' captures in a whole run of the terminal display: Ctrl+F5
// saves the frame on show as a numbered PNG, the recording key (either of
// Ctrl+Shift+F5 and Ctrl+Alt+F5) starts and stops a numbered GIF, the demo
// goes on through all of them, and any other key still ends it with 0.
#include "e2e/pty_run.h"
#include "programs/demo_machine.h"
#include "support/gif_reader.h"
#include "support/png_reader.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string_view>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A frame as the screenshot has it: its palette and its pixels.
std::size_t picture_hash(const std::vector<std::array<unsigned char, 3>>& palette,
                         const std::vector<unsigned char>& pixels) {
    std::string bytes;
    for (const auto& c : palette) bytes.append(reinterpret_cast<const char*>(c.data()), 3);
    bytes.append(reinterpret_cast<const char*>(pixels.data()), pixels.size());
    return std::hash<std::string_view>{}(bytes);
}

// Every picture the same seeded run presents in its first `frames` frames,
// made headless in this process.
std::set<std::size_t> pictures_of_run(std::uint64_t seed, std::uint64_t frames) {
    std::set<std::size_t> pictures;
    test::DemoMachine m(seed);
    m.display.on_present = [&](const pc::Frame& f, const pc::VideoMemory&) {
        std::vector<std::array<unsigned char, 3>> palette;
        for (const pc::Rgb& c : f.palette) palette.push_back({c.r, c.g, c.b});
        pictures.insert(picture_hash(palette, {f.pixels.begin(), f.pixels.end()}));
    };
    m.answer("", "", "", "", "", '\r', "1");
    m.run(frames);
    return pictures;
}

std::vector<std::string> files_named(const std::filesystem::path& dir, std::string_view suffix) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("vgapan-", 0) == 0 && name.size() > suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

TEST(CaptureKeys, ScreenshotsAndARecordingWhileTheDemoGoesOn) {
    test::TempDir dir;
    e2e::PtyRun run({"--display=terminal", "--terminal-graphics=blocks", "--seed=7",
                     "--capture-dir=" + dir.path().string()},
                    100, 40);
    ASSERT_TRUE(run.drain_until("Enter step rate", 20s));
    run.type("\r\r\r\r\r\r1\r"); // the defaults, mode 0Dh
    ASSERT_TRUE(run.drain_until("\x1b[?1049h", 20s));
    const auto started = std::chrono::steady_clock::now();

    // Two screenshots, each saved before the next key.
    for (std::size_t n = 1; n <= 2; ++n) {
        run.press("\x1b[15;5~");
        EXPECT_TRUE(eventually(
            [&] {
                run.drain(20ms);
                return files_named(dir.path(), ".png").size() == n;
            },
            20s))
            << "screenshot " << n << " was not saved";
        run.drain(200ms); // the next one shows another frame
    }
    // A recording of about half a second, begun with one recording key and
    // ended with the other.
    run.press("\x1b[15;6~");
    run.drain(600ms);
    run.press("\x1b[15;7~");
    EXPECT_TRUE(eventually(
        [&] {
            run.drain(20ms);
            return files_named(dir.path(), ".gif").size() == 1;
        },
        20s))
        << "the recording was not saved";
    EXPECT_FALSE(run.wait(0ms)) << "a host key ended the demo";

    run.press("x");
    const auto code = run.wait(20s, true);
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 0);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    // Each kind numbered on from the highest of its name, none written over.
    const auto pngs = files_named(dir.path(), ".png");
    const auto gifs = files_named(dir.path(), ".gif");
    ASSERT_EQ(pngs.size(), 2u);
    ASSERT_EQ(gifs.size(), 1u);
    EXPECT_EQ(pngs[0], "vgapan-0001.png");
    EXPECT_EQ(pngs[1], "vgapan-0002.png");
    EXPECT_EQ(gifs[0], "vgapan-0001.gif");
    // Standard error names each file, once the terminal is given back.
    for (const std::string& name : {pngs[0], pngs[1], gifs[0]})
        EXPECT_NE(run.output().find(name + "'"), std::string::npos) << name << " not named";

    // Each screenshot is a frame the run showed: 320 x 200, 16 colours, and
    // one of the pictures of the same seeded run (with a second of margin
    // over the frames that can have gone by at 70 a second).
    const auto pictures =
        pictures_of_run(7, static_cast<std::uint64_t>((seconds + 1) * 70.086) + 70);
    std::set<std::size_t> shots;
    for (const std::string& name : pngs) {
        SCOPED_TRACE(name);
        const auto image = test_png::read_file(dir.file(name));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, 320);
        EXPECT_EQ(image->height, 200);
        EXPECT_EQ(image->palette.size(), 16u);
        const std::size_t shot = picture_hash(image->palette, image->pixels);
        EXPECT_EQ(pictures.count(shot), 1u) << "not a frame of the run";
        shots.insert(shot);
    }
    EXPECT_EQ(shots.size(), 2u) << "both screenshots show the same frame";

    // The recording is a complete GIF of the mode's size.
    const auto gif = test_gif::summarize(dir.file(gifs[0]));
    ASSERT_TRUE(gif) << "the recording does not decode";
    EXPECT_EQ(gif->width, 320);
    EXPECT_EQ(gif->height, 200);
    EXPECT_GE(gif->delays_cs.size(), 1u);
}

} // namespace
