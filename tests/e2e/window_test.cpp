// The window back-end on a real X server: Xvfb, started by the tests on a
// free display number. What the window presents is read back (the window's
// capture aid) and compared with --screenshot; keys come from xdotool, and
// closing the window goes through the window manager's close message.
#include "e2e/process_fixture.h"
#include "e2e/window_close_fixture.h"
#include "e2e/window_property_fixture.h"
#include "e2e/xvfb_fixture.h"
#include "host/picture/map.h"
#include "host/picture/picture_layout.h"
#include "host/picture/scaler.h"
#include "support/gif_reader.h"
#include "support/json_reader.h"
#include "support/png_reader.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using e2e::Xvfb;

#if defined(__SANITIZE_ADDRESS__)
#define VGAPAN_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VGAPAN_TEST_SANITIZED 1
#endif
#endif
#if defined(NDEBUG) && !defined(VGAPAN_TEST_SANITIZED)
constexpr double SHARE_SHOWN_AT_LEAST = 0.9;
#else
constexpr double SHARE_SHOWN_AT_LEAST = 0.25;
#endif

// Enter at the five numeric questions and the traces question, then the mode.
std::string dialogue(const std::string& mode) {
    return "\n\n\n\n\n\n" + mode + "\n";
}

struct Rgb {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels; // 3 bytes a pixel
};

std::optional<Rgb> read_rgb(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return std::nullopt;
    image.format = PNG_FORMAT_RGB;
    Rgb out;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.pixels.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr) == 0)
        return std::nullopt;
    return out;
}

// The "key value" lines of the window's figures.
std::map<std::string, std::string> read_stats(const std::string& path) {
    std::map<std::string, std::string> values;
    std::ifstream in(path);
    std::string key, value;
    while (in >> key) {
        if (key == "end") break;
        std::getline(in >> std::ws, value);
        values[key] = value;
    }
    return values;
}

double number(const std::map<std::string, std::string>& stats, const std::string& key) {
    const auto it = stats.find(key);
    return it == stats.end() ? -1 : std::atof(it->second.c_str());
}

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

// The demo's window (by its title), once it is there.
std::string find_window() {
    const e2e::Finished found = e2e::run(
        {"timeout", "30", "xdotool", "search", "--sync", "--name", "^vgapan .* virtual screen$"},
        "", 40s);
    std::istringstream lines(found.out);
    std::string id;
    std::getline(lines, id);
    return trimmed(id);
}

class WindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server_ = new e2e::Xvfb();
        if (server_->running()) ::setenv("DISPLAY", server_->name().c_str(), 1);
        ::unsetenv("WAYLAND_DISPLAY");
        // A sanitized build checks the child for leaks; the system libraries
        // behind the window keep some memory to the end (the slow unwinder
        // sees through them to name them).
        const char* lsan = std::getenv("LSAN_OPTIONS");
        const std::string options = std::string(lsan != nullptr ? lsan : "") +
                                    (lsan != nullptr && *lsan != '\0' ? ":" : "") +
                                    "fast_unwind_on_malloc=0:suppressions=" VGAPAN_SOURCE_DIR
                                    "/tests/e2e/window_lsan_suppressions.txt";
        ::setenv("LSAN_OPTIONS", options.c_str(), 1);
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        if (!server_->running()) GTEST_SKIP() << "no Xvfb to run the window on";
    }
    void TearDown() override {
        ::unsetenv("VGAPAN_WINDOW_CAPTURE");
        ::unsetenv("VGAPAN_WINDOW_STATS");
    }
    static e2e::Xvfb* server_;
};
e2e::Xvfb* WindowTest::server_ = nullptr;

// The window's pixels in `picture` that differ from the screenshot scaled as
// the window scales it (host/picture/scaler.h): exactly where a window pixel
// shows one emulated pixel, within 3 of the blend where it shows two (the X
// server's filter cuts its weights to 7 bits, a step of 2 in 255). Catches a
// pixel left stale by a frame drawn in part as well as one misplaced by the
// scaling.
int pixels_off(const Rgb& window, const test_png::Image& shot, const host::PixelRect& picture) {
    const host::ScaleAxis across = host::scale_axis(shot.width, picture.w);
    const host::ScaleAxis down = host::scale_axis(shot.height, picture.h);
    auto colour = [&](int x, int y) {
        return shot.palette.at(shot.pixels[static_cast<std::size_t>(y) * shot.width + x]);
    };
    int off = 0;
    for (int j = 0; j < picture.h; ++j) {
        const auto dj = static_cast<std::size_t>(j);
        for (int i = 0; i < picture.w; ++i) {
            const auto di = static_cast<std::size_t>(i);
            const unsigned char* got =
                &window.pixels[(static_cast<std::size_t>(picture.y + j) * window.width +
                                static_cast<std::size_t>(picture.x + i)) *
                               3];
            const double wx = across.weight[di] / 256.0;
            const double wy = down.weight[dj] / 256.0;
            const auto& a = colour(across.first[di], down.first[dj]);
            const auto& b = colour(across.second[di], down.first[dj]);
            const auto& c = colour(across.first[di], down.second[dj]);
            const auto& d = colour(across.second[di], down.second[dj]);
            const bool pure = wx == 0 && wy == 0;
            for (int k = 0; k < 3; ++k) {
                const double want =
                    (a[k] * (1 - wx) + b[k] * wx) * (1 - wy) + (c[k] * (1 - wx) + d[k] * wx) * wy;
                if (pure ? got[k] != a[k] : std::abs(got[k] - want) > 3) {
                    ++off;
                    break;
                }
            }
        }
    }
    return off;
}

struct ModeCase {
    const char* answer;
    host::Size frame;
    host::Size window; // on the 1600 x 1200 screen: the largest integer scale
    double refresh_hz;
};

const ModeCase MODES[] = {
    {"1", {320, 200}, {1600, 1200}, 70.086},
    {"2", {640, 350}, {1280, 960}, 70.086},
    {"3", {640, 480}, {1280, 960}, 59.940},
};

TEST_F(WindowTest, ShowsTheScreenshotsPicturePixelForPixelInTheMonitorsShape) {
    for (const ModeCase& m : MODES) {
        SCOPED_TRACE(m.answer);
        test::TempDir dir;
        ::setenv("VGAPAN_WINDOW_CAPTURE", dir.file("window.png").c_str(), 1);
        ::setenv("VGAPAN_WINDOW_STATS", dir.file("stats.txt").c_str(), 1);
        const e2e::Finished run = e2e::run_vgapan(
            {"--display=window", "--seed=5", "--frames=40", "--screenshot=" + dir.file("shot.png")},
            dialogue(m.answer), 30s);
        ASSERT_EQ(run.exit_code, 0) << run.err;

        const auto shot = test_png::read_file(dir.file("shot.png"));
        const auto window = read_rgb(dir.file("window.png"));
        ASSERT_TRUE(shot && window);
        ASSERT_EQ(shot->width, m.frame.w);
        ASSERT_EQ(shot->height, m.frame.h);
        EXPECT_EQ(window->width, m.window.w);
        EXPECT_EQ(window->height, m.window.h);
        const auto stats = read_stats(dir.file("stats.txt"));
        EXPECT_EQ(stats.at("window"),
                  std::to_string(m.window.w) + "x" + std::to_string(m.window.h));

        // The picture fills the window in 4:3; undo the scale by sampling
        // the middle of each emulated pixel.
        const host::Layout layout = host::place_in_window(
            {m.frame, {}, false}, {window->width, window->height}, std::nullopt);
        EXPECT_EQ(layout.picture, (host::PixelRect{0, 0, m.window.w, m.window.h}));
        EXPECT_EQ(layout.picture.w * 3, layout.picture.h * 4);
        int wrong = 0;
        for (int y = 0; y < shot->height; ++y) {
            for (int x = 0; x < shot->width; ++x) {
                const int wx =
                    layout.picture.x + (2 * x + 1) * layout.picture.w / (2 * shot->width);
                const int wy =
                    layout.picture.y + (2 * y + 1) * layout.picture.h / (2 * shot->height);
                const auto& want =
                    shot->palette.at(shot->pixels[static_cast<std::size_t>(y) * shot->width + x]);
                const unsigned char* got =
                    &window->pixels[(static_cast<std::size_t>(wy) * window->width + wx) * 3];
                if (got[0] != want[0] || got[1] != want[1] || got[2] != want[2]) ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0);
        // And every pixel between: the frames before the last, each drawn
        // only where it changed while the view moved, left none behind.
        EXPECT_EQ(pixels_off(*window, *shot, layout.picture), 0);
    }
}

TEST_F(WindowTest, TitleNamesTheModeAndTheVirtualScreenAndAKeyEndsTheDemo) {
    e2e::Child child({VGAPAN_BINARY, "--display=window", "--seed=1"});
    child.write_input(dialogue("1"));
    child.close_input(); // keys from the window still count
    const std::string id = find_window();
    ASSERT_FALSE(id.empty());
    const e2e::Finished name = e2e::run({"xdotool", "getwindowname", id}, "");
    EXPECT_EQ(trimmed(name.out), "vgapan \xE2\x80\x94 mode 0Dh, 320\xC3\x97"
                                 "200 window on a 640\xC3\x97"
                                 "800 virtual screen");
    const e2e::Finished geometry = e2e::run({"xdotool", "getwindowgeometry", id}, "");
    EXPECT_NE(geometry.out.find("Geometry: 1600x1200"), std::string::npos) << geometry.out;

    // Standard input has ended, but the demo runs on until a key comes.
    std::this_thread::sleep_for(300ms);
    e2e::run({"xdotool", "windowfocus", "--sync", id, "key", "space"}, "");
    const e2e::Finished done = child.finish(30s);
    EXPECT_FALSE(done.timed_out);
    EXPECT_EQ(done.exit_code, 0) << done.err;
}

TEST_F(WindowTest, TheTitleReachesTheDesktopInUtf8WhateverTheLocale) {
    // What desktops show is _NET_WM_NAME, in UTF-8 (the multiplication sign
    // and the em dash as they are); WM_NAME is the ICCCM's Latin-1. In the
    // "C" locale Xlib alone would set no _NET_WM_NAME.
    const std::string utf8 = "vgapan \xE2\x80\x94 mode 0Dh, 320\xC3\x97"
                             "200 window on a 640\xC3\x97"
                             "800 virtual screen";
    const std::string latin1 = "vgapan - mode 0Dh, 320\xD7"
                               "200 window on a 640\xD7"
                               "800 virtual screen";
    for (const char* locale : {"LC_ALL=C", "LC_ALL=POSIX", "LC_ALL=C.UTF-8"}) {
        SCOPED_TRACE(locale);
        e2e::Child child({"env", "-u", "LANG", "-u", "LC_CTYPE", locale, VGAPAN_BINARY,
                          "--display=window", "--seed=1"});
        child.write_input(dialogue("1"));
        child.close_input();
        const std::string id = find_window();
        ASSERT_FALSE(id.empty());
        auto read = [&](const char* property) {
            return e2e::read_text_property(server_->name(), std::stoul(id), property);
        };
        // SDL's own names come first; these are set once the window can draw.
        std::optional<e2e::TextProperty> net_name;
        for (int i = 0; i < 250 && !(net_name = read("_NET_WM_NAME")); ++i)
            std::this_thread::sleep_for(20ms);
        ASSERT_TRUE(net_name) << "no _NET_WM_NAME";
        EXPECT_EQ(net_name->type, "UTF8_STRING");
        EXPECT_EQ(net_name->bytes, utf8);
        const auto name = read("WM_NAME");
        ASSERT_TRUE(name);
        EXPECT_EQ(name->type, "STRING");
        EXPECT_EQ(name->bytes, latin1);
        e2e::run({"xdotool", "windowfocus", "--sync", id, "key", "space"}, "");
        const e2e::Finished done = child.finish(30s);
        EXPECT_FALSE(done.timed_out);
        EXPECT_EQ(done.exit_code, 0) << done.err;
    }
}

// The window's geometry as xdotool reports it ("1280x960").
std::string window_geometry(const std::string& id) {
    const e2e::Finished g = e2e::run({"xdotool", "getwindowgeometry", id}, "");
    const auto at = g.out.find("Geometry: ");
    return at == std::string::npos ? "" : trimmed(g.out.substr(at + 10));
}

// Polls the window's geometry until it is `want`, for up to five seconds.
bool geometry_becomes(const std::string& id, const std::string& want) {
    for (int i = 0; i < 100; ++i) {
        if (window_geometry(id) == want) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

TEST_F(WindowTest, AltEnterTogglesFullscreenAndHostKeysDoNotEndTheDemo) {
    // Fullscreen at run time is the window manager's to grant: a server of
    // its own, with one.
    Xvfb managed;
    ASSERT_TRUE(managed.running());
    const e2e::DisplayFor display(managed.name());
    e2e::Child manager({"openbox"});
    std::this_thread::sleep_for(500ms);
    e2e::Child child({VGAPAN_BINARY, "--display=window", "--seed=1"});
    child.write_input(dialogue("2"));
    child.close_input();
    const std::string id = find_window();
    ASSERT_FALSE(id.empty());
    EXPECT_TRUE(geometry_becomes(id, "1280x960")) << window_geometry(id);
    auto type = [&](const char* combination) {
        e2e::run({"xdotool", "windowfocus", "--sync", id, "key", combination}, "");
    };
    type("alt+Return");
    EXPECT_TRUE(geometry_becomes(id, "1600x1200")) << window_geometry(id);
    type("alt+Return");
    EXPECT_TRUE(geometry_becomes(id, "1280x960")) << window_geometry(id);
    // The screenshot key goes to the host (which may do nothing with it):
    // the demo runs on, its window still there.
    type("ctrl+F5");
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(trimmed(e2e::run({"xdotool", "getwindowname", id}, "").out).substr(0, 6), "vgapan");
    type("q");
    const e2e::Finished done = child.finish(30s);
    EXPECT_FALSE(done.timed_out);
    EXPECT_EQ(done.exit_code, 0) << done.err;
    manager.send_signal(SIGTERM);
    manager.finish(5s);
}

TEST_F(WindowTest, CtrlShiftF5InTheWindowRecordsAGifWhileTheDemoGoesOn) {
    test::TempDir dir;
    e2e::Child child(
        {VGAPAN_BINARY, "--display=window", "--seed=1", "--capture-dir=" + dir.path().string()});
    child.write_input(dialogue("1"));
    child.close_input();
    const std::string id = find_window();
    ASSERT_FALSE(id.empty());
    auto type = [&](const char* combination) {
        e2e::run({"xdotool", "windowfocus", "--sync", id, "key", combination}, "");
    };
    std::this_thread::sleep_for(300ms);
    type("ctrl+shift+F5");
    std::this_thread::sleep_for(600ms);
    type("ctrl+shift+F5");
    // Complete (renamed into place) once stopped, with the demo still on:
    // the key never reached the program.
    bool saved = false;
    for (int i = 0; i < 400 && !saved; ++i) {
        saved = dir.entries() == std::vector<std::string>{"vgapan-0001.gif"};
        if (!saved) std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(saved) << "no recording";
    EXPECT_EQ(trimmed(e2e::run({"xdotool", "getwindowname", id}, "").out).substr(0, 6), "vgapan");
    type("q");
    const e2e::Finished done = child.finish(30s);
    EXPECT_FALSE(done.timed_out);
    EXPECT_EQ(done.exit_code, 0) << done.err;
    const std::string gif_path = dir.file("vgapan-0001.gif");
    EXPECT_NE(done.err.find("vgapan: recording into '" + gif_path + "' (the key again stops it)"),
              std::string::npos)
        << done.err;
    EXPECT_NE(done.err.find("vgapan: recording saved as '" + gif_path + "'"), std::string::npos)
        << done.err;
    const auto gif = test_gif::summarize(gif_path);
    ASSERT_TRUE(gif) << "the recording does not decode";
    EXPECT_EQ(gif->width, 320);
    EXPECT_EQ(gif->height, 200);
    EXPECT_GE(gif->delays_cs.size(), 1u);
}

TEST_F(WindowTest, ABreakEndsTheRunAtOnceEvenWithTheDisplayServerStopped) {
    // A server of its own, stopped while the window is shown: every X call
    // of the window thread then waits for it.
    for (const int breaks : {1, 2}) {
        SCOPED_TRACE(breaks);
        Xvfb stopped;
        ASSERT_TRUE(stopped.running());
        std::string id;
        std::optional<e2e::Child> child;
        {
            const e2e::DisplayFor display(stopped.name());
            child.emplace(std::vector<std::string>{VGAPAN_BINARY, "--display=window", "--seed=1"});
            child->write_input(dialogue("1"));
            child->close_input();
            id = find_window();
        }
        ASSERT_FALSE(id.empty());
        std::this_thread::sleep_for(300ms);
        ::kill(stopped.pid(), SIGSTOP);
        std::this_thread::sleep_for(300ms); // the window thread is held by now
        const auto sent = std::chrono::steady_clock::now();
        for (int i = 0; i < breaks; ++i) child->send_signal(SIGTERM);
        const e2e::Finished done = child->finish(10s);
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
        ::kill(stopped.pid(), SIGCONT);
        EXPECT_FALSE(done.timed_out);
        EXPECT_EQ(done.exit_code, 255) << done.err;
        // Within a second, and a margin for a busy host.
        EXPECT_LT(took, 2.0);
    }
}

TEST_F(WindowTest, CtrlCInTheWindowIsTheBreak) {
    e2e::Child child({VGAPAN_BINARY, "--display=window", "--seed=1"});
    child.write_input(dialogue("3"));
    child.close_input();
    const std::string id = find_window();
    ASSERT_FALSE(id.empty());
    e2e::run({"xdotool", "windowfocus", "--sync", id, "key", "ctrl+c"}, "");
    const e2e::Finished done = child.finish(30s);
    EXPECT_EQ(done.exit_code, 255) << done.err;
}

TEST_F(WindowTest, TroubleWithTheDisplayServerEndsTheDemoWithItsFilesWritten) {
    const struct {
        const char* what;
        const char* xdotool; // done to the demo's window
        const char* message;
    } cases[] = {
        // The server drops the program's connection, as when it goes away.
        {"connection lost", "windowkill",
         "vgapan: the window's connection to the display server was lost; the demo was ended"},
        // Another client destroys the window: the server refuses what the
        // program asks of it next (BadWindow, BadDrawable for a drawing, or
        // RenderBadPicture for the picture on it, whichever comes first).
        {"request refused", "windowclose",
         "vgapan: the window's display server refused a request ("},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        e2e::Child child({VGAPAN_BINARY, "--display=window", "--seed=1",
                          "--dump-state=" + dir.file("state.json"),
                          "--record=" + dir.file("r.gif")});
        child.write_input(dialogue("1"));
        child.close_input();
        const std::string id = find_window();
        ASSERT_FALSE(id.empty());
        std::this_thread::sleep_for(300ms);
        e2e::run({"xdotool", c.xdotool, id}, "");
        const e2e::Finished done = child.finish(30s);
        EXPECT_FALSE(done.timed_out);
        EXPECT_EQ(done.exit_code, 1) << done.err;
        EXPECT_NE(done.err.find(c.message), std::string::npos) << done.err;
        if (std::string(c.what) == "request refused") {
            EXPECT_NE(done.err.find("Bad"), std::string::npos) << done.err;
        }
        EXPECT_NE(done.err.find("; the demo was ended\n"), std::string::npos) << done.err;
        // Not Xlib's own messages, which come with its ending the process.
        EXPECT_EQ(done.err.find("X connection"), std::string::npos) << done.err;
        EXPECT_EQ(done.err.find("X Error"), std::string::npos) << done.err;
        // The demo ended through its own key read: text mode again, the files
        // complete and nothing else left behind.
        EXPECT_NE(done.out.find("Which mode"), std::string::npos);
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"r.gif", "state.json"}));
        const std::string gif = test::file_contents(dir.file("r.gif"));
        ASSERT_GT(gif.size(), 6u);
        EXPECT_EQ(gif.substr(0, 6), "GIF89a");
        EXPECT_EQ(gif.back(), ';');
        EXPECT_TRUE(test_json::parse(test::file_contents(dir.file("state.json"))));
    }
}

TEST_F(WindowTest, ClosingTheWindowEndsTheDemoAsAKeyDoes) {
    test::TempDir dir;
    ::setenv("VGAPAN_WINDOW_STATS", dir.file("stats.txt").c_str(), 1);
    e2e::Child child(
        {VGAPAN_BINARY, "--display=window", "--seed=1", "--dump-state=" + dir.file("state.json")});
    child.write_input(dialogue("2"));
    child.close_input();
    const std::string id = find_window();
    ASSERT_FALSE(id.empty());
    std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(e2e::send_close_message(server_->name(), std::stoul(id)));
    const e2e::Finished done = child.finish(30s);
    EXPECT_FALSE(done.timed_out);
    EXPECT_EQ(done.exit_code, 0) << done.err;
    // The demo ended through its own key read, with text mode set again:
    // the end-of-demo dump was written and the window closed.
    EXPECT_TRUE(std::filesystem::exists(dir.file("state.json")));
    EXPECT_GT(number(read_stats(dir.file("stats.txt")), "frames_received"), 0);
}

TEST_F(WindowTest, EmulatedRefreshKeepsItsRateInRealTime) {
    for (const ModeCase& m : {MODES[0], MODES[2]}) {
        SCOPED_TRACE(m.answer);
        test::TempDir dir;
        ::setenv("VGAPAN_WINDOW_STATS", dir.file("stats.txt").c_str(), 1);
        const int frames = static_cast<int>(m.refresh_hz * 6); // six seconds
        const e2e::Finished run =
            e2e::run_vgapan({"--display=window", "--seed=2", "--frames=" + std::to_string(frames)},
                            dialogue(m.answer), 30s);
        ASSERT_EQ(run.exit_code, 0) << run.err;
        const auto stats = read_stats(dir.file("stats.txt"));
        // From the tenth frame on (the first ones come in a burst while the
        // window opens), frames reach the window at the mode's refresh.
        const double counted =
            number(stats, "last_frame_number") - number(stats, "tenth_frame_number");
        const double seconds = number(stats, "last_received_s") - number(stats, "tenth_received_s");
        ASSERT_GT(seconds, 5.0);
        EXPECT_NEAR(counted / seconds, m.refresh_hz, m.refresh_hz * 0.01);
        // Exactly so: emulated time keeps to host time within 0.2 %. Each
        // frame's hand-over may be delayed by a busy host, so the drift is
        // taken between the least delayed frames of seconds two and three of
        // the run (after start-up) and of the last two, three seconds apart
        // on average.
        const double drift_s =
            number(stats, "late_least_lag_s") - number(stats, "early_least_lag_s");
        EXPECT_LT(std::abs(drift_s), 0.002 * 3.0) << "drift " << drift_s << " s";
        // And the window showed them: in an optimised build none are lost
        // here, where presenting waits for no vertical blank; a sanitized or
        // debug build draws slowly and drops some, as it should, without
        // slowing the emulated display.
        EXPECT_GE(number(stats, "frames_shown"),
                  SHARE_SHOWN_AT_LEAST * number(stats, "frames_received"));
        EXPECT_LT(number(stats, "mode_set_to_first_picture_ms"), 1000);
    }
}

TEST_F(WindowTest, TheMapOutlinesTheVisibleWindowOnTheVirtualScreen) {
    test::TempDir dir;
    ::setenv("VGAPAN_WINDOW_CAPTURE", dir.file("window.png").c_str(), 1);
    const e2e::Finished run = e2e::run_vgapan(
        {"--display=window", "--map", "--seed=3", "--frames=60",
         "--screenshot=" + dir.file("shot.png"), "--dump-state=" + dir.file("state.json")},
        dialogue("1"), 30s);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const auto window = read_rgb(dir.file("window.png"));
    const auto shot = test_png::read_file(dir.file("shot.png"));
    const auto state = test_json::parse(test::file_contents(dir.file("state.json")));
    ASSERT_TRUE(window && shot && state);

    const host::Scene scene{{320, 200}, {640, 800}, true};
    const host::Layout layout =
        host::place_in_window(scene, {window->width, window->height}, std::nullopt);
    ASSERT_GE(layout.scale, 1);
    auto pixel = [&](int x, int y) {
        const unsigned char* p =
            &window->pixels[(static_cast<std::size_t>(y) * window->width + x) * 3];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    // The picture beside the map is still the screenshot's.
    int wrong = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const auto& want =
                shot->palette.at(shot->pixels[static_cast<std::size_t>(y) * 320 + x]);
            const auto got = pixel(layout.picture.x + (2 * x + 1) * layout.picture.w / 640,
                                   layout.picture.y + (2 * y + 1) * layout.picture.h / 400);
            if (got != std::array<int, 3>{want[0], want[1], want[2]}) ++wrong;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(pixels_off(*window, *shot, layout.picture), 0);

    // The outline: a yellow frame the size of the view, on the map's scale,
    // round the part of the virtual screen the frame shows. The dump holds
    // the view the program set last; the captured frame shows one a few
    // frames older (the CRT controller takes a new start address up only at
    // the next retrace), a few steps away, which the search allows for.
    const auto start = static_cast<std::uint16_t>((*state)["view"]["start_address"].integer());
    const int pan = static_cast<int>((*state)["view"]["pel_panning"].integer());
    const auto pieces = host::view_pieces(start, pan, 80, {320, 200}, {640, 800});
    ASSERT_EQ(pieces.size(), 1u);
    const host::PixelRect& v = pieces[0];
    const int left = layout.map.x + v.x * layout.map.w / 640;
    const int top = layout.map.y + v.y * layout.map.h / 800;
    const std::array<int, 3> yellow{255, 255, 85};
    int x0 = window->width, y0 = window->height, x1 = -1, y1 = -1;
    for (int y = layout.map.y - 8; y < layout.map.y + layout.map.h + 8; ++y)
        for (int x = layout.map.x - 8; x < layout.map.x + layout.map.w + 8; ++x)
            if (pixel(x, y) == yellow) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    ASSERT_GE(x1, 0) << "no outline on the map";
    const int thickness = std::max(2, layout.map.h / 320);
    EXPECT_NEAR(x1 - x0 + 1, 320 * layout.map.w / 640 + 2 * thickness, 1);
    EXPECT_NEAR(y1 - y0 + 1, 200 * layout.map.h / 800 + 2 * thickness, 1);
    EXPECT_NEAR(x0 + thickness, left, 24);
    EXPECT_NEAR(y0 + thickness, top, 24);
    const int right = x1 - thickness + 1;
    const int bottom = y1 - thickness + 1;
    const int inner_left = x0 + thickness;
    const int inner_top = y0 + thickness;
    // Away from the view the map is dimmed: no full-brightness white from
    // the border or diagonals, which the view's own part shows as white.
    int bright_outside = 0;
    for (int y = layout.map.y; y < layout.map.y + layout.map.h; y += 3)
        for (int x = layout.map.x; x < layout.map.x + layout.map.w; x += 3) {
            if (x >= inner_left - 8 && x < right + 8 && y >= inner_top - 8 && y < bottom + 8)
                continue;
            if (pixel(x, y) == std::array<int, 3>{255, 255, 255}) ++bright_outside;
        }
    EXPECT_EQ(bright_outside, 0);
}

TEST_F(WindowTest, AResizedWindowShowsTheLargestWholeScaleCentredAndAFixedScaleIsKept) {
    {
        test::TempDir dir;
        ::setenv("VGAPAN_WINDOW_CAPTURE", dir.file("window.png").c_str(), 1);
        e2e::Child child({VGAPAN_BINARY, "--display=window", "--seed=4",
                          "--screenshot=" + dir.file("shot.png")});
        child.write_input(dialogue("1"));
        child.close_input();
        const std::string id = find_window();
        ASSERT_FALSE(id.empty());
        e2e::run({"xdotool", "windowsize", "--sync", id, "1000", "800"}, "");
        std::this_thread::sleep_for(300ms);
        e2e::run({"xdotool", "windowfocus", "--sync", id, "key", "Return"}, "");
        const e2e::Finished done = child.finish(30s);
        ASSERT_EQ(done.exit_code, 0) << done.err;
        const auto window = read_rgb(dir.file("window.png"));
        const auto shot = test_png::read_file(dir.file("shot.png"));
        ASSERT_TRUE(window && shot);
        ASSERT_EQ(window->width, 1000);
        ASSERT_EQ(window->height, 800);
        // x3 (960 x 720) is the largest that fits, centred with black bars.
        const host::PixelRect picture{20, 40, 960, 720};
        EXPECT_EQ(host::place_in_window({{320, 200}, {}, false}, {1000, 800}, std::nullopt).picture,
                  picture);
        int wrong = 0, lit_border = 0;
        for (int y = 0; y < 800; ++y)
            for (int x = 0; x < 1000; ++x) {
                const unsigned char* got =
                    &window->pixels[(static_cast<std::size_t>(y) * 1000 + x) * 3];
                const bool inside = x >= picture.x && x < picture.x + picture.w && y >= picture.y &&
                                    y < picture.y + picture.h;
                if (!inside) {
                    if (got[0] != 0 || got[1] != 0 || got[2] != 0) ++lit_border;
                    continue;
                }
                // Whole pixels across (3) and 3.6 lines down: sample the
                // middle of each emulated pixel.
                const int sx = (x - picture.x) / 3;
                const int sy = (y - picture.y) * 200 / 720;
                if ((x - picture.x) % 3 != 1 || (y - picture.y) != (2 * sy + 1) * 720 / 400)
                    continue;
                const auto& want =
                    shot->palette.at(shot->pixels[static_cast<std::size_t>(sy) * 320 + sx]);
                if (got[0] != want[0] || got[1] != want[1] || got[2] != want[2]) ++wrong;
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(pixels_off(*window, *shot, picture), 0);
        EXPECT_EQ(lit_border, 0);
    }
    {
        test::TempDir dir;
        ::setenv("VGAPAN_WINDOW_STATS", dir.file("stats.txt").c_str(), 1);
        const e2e::Finished run = e2e::run_vgapan(
            {"--display=window", "--scale=2", "--seed=4", "--frames=5"}, dialogue("3"), 30s);
        ASSERT_EQ(run.exit_code, 0) << run.err;
        const auto stats = read_stats(dir.file("stats.txt"));
        EXPECT_EQ(stats.at("window"), "1280x960");
        EXPECT_EQ(stats.at("picture_scale"), "2");
    }
}

TEST_F(WindowTest, FullscreenFillsTheScreenWithThePictureInShape) {
    test::TempDir dir;
    ::setenv("VGAPAN_WINDOW_CAPTURE", dir.file("window.png").c_str(), 1);
    const e2e::Finished run = e2e::run_vgapan(
        {"--display=window", "--fullscreen", "--seed=4", "--frames=20"}, dialogue("2"), 30s);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const auto window = read_rgb(dir.file("window.png"));
    ASSERT_TRUE(window);
    EXPECT_EQ(window->width, 1600);
    EXPECT_EQ(window->height, 1200);
}

TEST_F(WindowTest, WithoutADisplayServerWindowFailsAndAutoFallsBack) {
    const std::string display = server_->name();
    ::unsetenv("DISPLAY");
    const e2e::Finished window = e2e::run_vgapan({"--display=window"}, dialogue("1"), 15s);
    const e2e::Finished automatic = e2e::run_vgapan({"--seed=1", "--frames=5"}, dialogue("1"), 15s);
    ::setenv("DISPLAY", display.c_str(), 1);

    EXPECT_NE(window.exit_code, 0);
    EXPECT_NE(window.err.find("window"), std::string::npos) << window.err;
    // Refused before the program ran: no dialogue.
    EXPECT_EQ(window.out.find("step rate"), std::string::npos);

    // Output is a pipe here, so auto falls back to no display, and says so
    // in one line.
    EXPECT_EQ(automatic.exit_code, 0) << automatic.err;
    EXPECT_NE(automatic.err.find("none"), std::string::npos) << automatic.err;
    EXPECT_EQ(std::count(automatic.err.begin(), automatic.err.end(), '\n'), 1) << automatic.err;
}

TEST_F(WindowTest, AWaylandDisplayWithoutItsRuntimeDirectoryIsNotTried) {
    // The Wayland library would only complain on standard error.
    const std::string display = server_->name();
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved_runtime = runtime != nullptr ? runtime : "";
    ::unsetenv("DISPLAY");
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("WAYLAND_DISPLAY", "wayland-7", 1);
    const e2e::Finished automatic = e2e::run_vgapan({"--seed=1", "--frames=5"}, dialogue("1"), 15s);
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("DISPLAY", display.c_str(), 1);
    if (runtime != nullptr) ::setenv("XDG_RUNTIME_DIR", saved_runtime.c_str(), 1);

    EXPECT_EQ(automatic.exit_code, 0) << automatic.err;
    EXPECT_EQ(automatic.err,
              "vgapan: no window: WAYLAND_DISPLAY=wayland-7 names a display server, but "
              "XDG_RUNTIME_DIR, where its socket is, is not set; running without a display "
              "(--display=none)\n");
}

} // namespace

namespace {

// The difference --panning makes, headless: a per-line card shows the frame
// after a new view was set with the old start address and the new panning,
// so its picture is the per-frame picture shifted sideways by the change of
// panning.
TEST(WindowPanningOption, LineShowsTheOldStartAddressWithTheNewPanning) {
    // Step rate 5, mode 0Dh: with this seed slug 1 crawls south-west across
    // the middle of the screen, so the view changes its panning every frame.
    const std::string answers = "5\n\n\n\n\n\n1\n";
    int shifted = 0;
    for (const int frames : {56, 57, 58, 59, 60, 61}) {
        SCOPED_TRACE(frames);
        test::TempDir dir;
        const auto shot = [&](const std::string& panning) {
            const e2e::Finished run = e2e::run_vgapan(
                {"--display=none", "--seed=4", "--frames=" + std::to_string(frames),
                 "--panning=" + panning, "--screenshot=" + dir.file(panning + ".png")},
                answers);
            EXPECT_EQ(run.exit_code, 0) << run.err;
            return test_png::read_file(dir.file(panning + ".png"));
        };
        const auto frame = shot("frame");
        const auto line = shot("line");
        ASSERT_TRUE(frame && line);
        if (frame->pixels == line->pixels) continue;
        // Find the sideways shift that makes them one picture.
        for (int d = -7; d <= 7; ++d) {
            if (d == 0) continue;
            bool same = true;
            for (int y = 0; y < frame->height && same; ++y)
                for (int x = 8; x < frame->width - 8 && same; ++x)
                    same = line->pixels[static_cast<std::size_t>(y) * line->width + x] ==
                           frame->pixels[static_cast<std::size_t>(y) * frame->width + x + d];
            if (same) {
                ++shifted;
                break;
            }
        }
    }
    // Most of these frames show the jump; a frame whose panning did not
    // change shows none.
    EXPECT_GE(shifted, 3);
}

TEST(WindowPanningOption, WindowOptionsAreCheckedBeforeTheDialogue) {
    for (const std::string bad : {"--scale=0", "--scale=17", "--scale=x", "--panning=both"}) {
        SCOPED_TRACE(bad);
        const e2e::Finished run = e2e::run_vgapan({"--display=none", bad}, dialogue("1"));
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(bad.substr(0, bad.find('='))), std::string::npos) << run.err;
    }
}

} // namespace
