// Sixel updates in a real terminal: xterm as a VT340 under Xvfb is sent what
// the display's encoder writes for a run of frames (a whole picture, then
// images of only the cells that changed, a whole picture again where the
// view moved, and more changed cells), and must end up showing the last
// frame as if it had been drawn whole.
#include "e2e/process_fixture.h"
#include "e2e/xvfb_fixture.h"
#include "host/terminal/pixel_picture.h"
#include "host/terminal/sixel_encoder.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

constexpr int COLUMNS = 100;
constexpr int ROWS = 40;
// xterm's one-pixel frame round the window.
constexpr int WINDOW_EDGE = 1;

// The terminal's background, a colour the frames never have.
constexpr pc::Rgb BACKGROUND{0x10, 0x20, 0x30};

pc::Frame first_frame() {
    pc::Frame f;
    f.width = 640;
    f.height = 350;
    f.mode = 0x10;
    for (std::size_t i = 0; i < f.palette.size(); ++i) {
        const int v = static_cast<int>(i);
        f.palette[i] = {static_cast<std::uint8_t>(v & 1 ? 170 + v * 5 : v * 5),
                        static_cast<std::uint8_t>(v & 2 ? 170 : 60 + v),
                        static_cast<std::uint8_t>(v & 4 ? 255 - v : 90 + v * 3)};
    }
    f.pixels.assign(640 * 350, 0);
    for (int y = 0; y < 350; ++y)
        for (int x = 0; x < 640; ++x)
            if (x == 0 || y == 0 || x == 639 || y == 349 || x == y * 640 / 350)
                f.pixels[static_cast<std::size_t>(y * 640 + x)] = 15;
    return f;
}

// A slug: a filled ellipse of `colour` with its centre at (cx, cy).
void draw_slug(pc::Frame& f, int cx, int cy, std::uint8_t colour) {
    for (int y = cy - 12; y <= cy + 12; ++y)
        for (int x = cx - 20; x <= cx + 20; ++x) {
            const int dx = x - cx;
            const int dy = y - cy;
            if (dx * dx * 144 + dy * dy * 400 <= 400 * 144)
                f.pixels[static_cast<std::size_t>(y * 640 + x)] = colour;
        }
}

struct Box {
    int left = 0, top = 0, right = -1, bottom = -1; // inclusive
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

// Where the window, less its frame, is not the terminal's background.
Box drawn_box(const e2e::WindowImage& image) {
    Box box{image.width, image.height, -1, -1};
    for (int y = WINDOW_EDGE; y < image.height - WINDOW_EDGE; ++y)
        for (int x = WINDOW_EDGE; x < image.width - WINDOW_EDGE; ++x) {
            const unsigned char* p = image.at(x, y);
            if (std::abs(p[0] - BACKGROUND.r) > 2 || std::abs(p[1] - BACKGROUND.g) > 2 ||
                std::abs(p[2] - BACKGROUND.b) > 2) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x);
                box.bottom = std::max(box.bottom, y);
            }
        }
    return box;
}

class SixelUpdates : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = new e2e::Xvfb(); }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        if (!server_->running()) GTEST_SKIP() << "no Xvfb";
        if (std::system("command -v xterm >/dev/null") != 0) GTEST_SKIP() << "no xterm";
    }
    static e2e::Xvfb* server_;
};
e2e::Xvfb* SixelUpdates::server_ = nullptr;

TEST_F(SixelUpdates, XtermShowsTheLastFrameAfterUpdatesOfChangedCells) {
    test::TempDir dir;
    const std::string stream = dir.file("stream");
    const std::string ready = dir.file("ready");
    // The stream is written once the window's cell size is known; the shell
    // waits for it at most 30 s.
    const std::string script = "i=0; while [ ! -e '" + ready + "' ] && [ $i -lt 300 ]; do " +
                               "sleep 0.1; i=$((i+1)); done; cat '" + stream + "'; exec sleep 60";
    const pid_t xterm = ::fork();
    if (xterm == 0) {
        ::setenv("DISPLAY", server_->name().c_str(), 1);
        ::execlp("xterm", "xterm", "-ti", "vt340", "-geometry", "100x40", "-bg", "#102030", "-xrm",
                 "XTerm*maxGraphicSize: 2000x2000", "-e", "sh", "-c", script.c_str(),
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(xterm, 0);
    struct Reap {
        pid_t pid;
        ~Reap() {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    } reap{xterm};

    const e2e::Finished found =
        e2e::run({"env", "DISPLAY=" + server_->name(), "timeout", "30", "xdotool", "search",
                  "--sync", "--onlyvisible", "--pid", std::to_string(xterm)},
                 "", 40s);
    std::string id;
    std::getline(std::istringstream(found.out) >> std::ws, id);
    if (id.empty()) GTEST_SKIP() << "xterm does not run under Xvfb here";
    const auto empty = e2e::capture_window(server_->name(), id);
    ASSERT_TRUE(empty);
    const host::CellPixels cell{empty->width / COLUMNS, empty->height / ROWS};
    ASSERT_GT(cell.width, 0);
    ASSERT_GT(cell.height, 0);

    // Two slugs crawling, the view still; then the view moved; then the
    // slugs on.
    host::SixelEncoder encoder(cell);
    pc::Frame frame = first_frame();
    std::string out = "\x1b[?25l"; // no cursor over the picture
    int partial = 0;
    const auto update = [&] {
        const std::size_t before = out.size();
        encoder.encode(frame, {COLUMNS, ROWS}, out);
        const std::string whole = "\"1;1;" + std::to_string(encoder.layout().width) + ';' +
                                  std::to_string(encoder.layout().height);
        if (out.find(whole, before) == std::string::npos) ++partial;
    };
    update();
    pc::Frame clean = frame;
    for (int step = 0; step < 40; ++step) {
        if (step == 20) {
            frame.start_address = 80;
            clean = frame;
        }
        frame.pixels = clean.pixels;
        draw_slug(frame, 100 + step * 7, 80 + step * 3, 4);
        draw_slug(frame, 500 - step * 5, 250, static_cast<std::uint8_t>(1 + step % 3));
        update();
    }
    EXPECT_GE(partial, 30);
    std::ofstream(stream, std::ios::binary) << out;
    std::ofstream(ready) << "";

    // The picture, once it is up and two looks a while apart agree.
    const host::PixelLayout layout = encoder.layout();
    std::optional<e2e::WindowImage> shown;
    Box box;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    for (std::optional<e2e::WindowImage> last; std::chrono::steady_clock::now() < deadline;) {
        std::this_thread::sleep_for(500ms);
        auto now = e2e::capture_window(server_->name(), id);
        ASSERT_TRUE(now);
        box = drawn_box(*now);
        if (last && box.width() >= layout.width && last->rgb == now->rgb) {
            shown = std::move(now);
            break;
        }
        last = std::move(now);
    }
    ASSERT_TRUE(shown) << "no steady picture in the xterm window";
    EXPECT_EQ(box.width(), layout.width);
    EXPECT_EQ(box.height(), layout.height);
    const int left = box.left;
    const int top = box.top;

    std::vector<std::uint8_t> scaled;
    host::scale_frame(frame, layout.width, layout.height, scaled);
    std::size_t wrong = 0;
    for (int y = 0; y < layout.height; ++y)
        for (int x = 0; x < layout.width; ++x) {
            const pc::Rgb want =
                frame.palette[scaled[static_cast<std::size_t>(y * layout.width + x)]];
            const unsigned char* got = shown->at(left + x, top + y);
            // Sixel colours are whole percents.
            wrong += std::abs(got[0] - want.r) > 3 || std::abs(got[1] - want.g) > 3 ||
                     std::abs(got[2] - want.b) > 3;
        }
    EXPECT_EQ(wrong, 0u) << "of " << layout.width << 'x' << layout.height;
}

} // namespace
