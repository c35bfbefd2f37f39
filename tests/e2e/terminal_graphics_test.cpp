// True pixels in real terminals under Xvfb: xterm as a VT340 (sixel) and
// kitty (its graphics protocol), each asked by --terminal-graphics=auto.
// The picture in a screenshot of the terminal's window, cropped to where it
// differs from the terminal's own background, must be the frame the run
// saves with --screenshot, scaled as the display scales it. The runs use
// step rate 0, so that the picture stands still while it is captured.
#include "e2e/process_fixture.h"
#include "e2e/pty_run.h"
#include "e2e/xvfb_fixture.h"
#include "host/terminal/kitty_encoder.h"
#include "host/terminal/kitty_model.h"
#include "support/png_reader.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <set>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// A background no mode's palette has, so that the picture stands out.
constexpr unsigned char BACKGROUND[3] = {0x10, 0x20, 0x30};

std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct TerminalCase {
    const char* name;
    const char* program; // the terminal emulator
    // Its arguments before the command it runs ("-e" or nothing).
    std::vector<std::string> arguments;
    const char* mode_answer;
    // Pixels round the window's edge that the terminal draws itself (xterm's
    // one-pixel frame): never part of the picture.
    int window_edge;
    // The terminal scales the picture to whole cells (kitty): 4:3 within
    // half a cell, not to the pixel.
    bool whole_cells = false;
};

void PrintTo(const TerminalCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<TerminalCase> terminal_cases() {
    const std::vector<std::string> xterm = {"-ti",       "vt340",
                                            "-geometry", "100x40",
                                            "-bg",       "#102030",
                                            "-fg",       "#f0f0f0",
                                            "-xrm",      "XTerm*maxGraphicSize: 2000x2000",
                                            "-xrm",      "XTerm*allowWindowOps: true",
                                            "-e"};
    const std::vector<std::string> kitty = {"--config", "NONE",
                                            "-o",       "background=#102030",
                                            "-o",       "foreground=#f0f0f0",
                                            "-o",       "initial_window_width=100c",
                                            "-o",       "initial_window_height=40c",
                                            "-o",       "remember_window_size=no",
                                            "-o",       "window_padding_width=0"};
    return {
        {"XtermSixelMode10h", "xterm", xterm, "2", 1},
        {"XtermSixelMode0Dh", "xterm", xterm, "1", 1},
        {"KittyGraphicsMode10h", "kitty", kitty, "2", 0, true},
    };
}

class TerminalGraphics : public ::testing::TestWithParam<TerminalCase> {
protected:
    static void SetUpTestSuite() { server_ = new e2e::Xvfb(); }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        if (!server_->running()) GTEST_SKIP() << "no Xvfb";
        if (std::system(
                (std::string("command -v ") + GetParam().program + " >/dev/null").c_str()) != 0)
            GTEST_SKIP() << GetParam().program << " is not installed";
    }
    static e2e::Xvfb* server_;
};
e2e::Xvfb* TerminalGraphics::server_ = nullptr;

// The terminal, running a wrapper that keeps the terminal settings before
// and after `command` and its exit code, then waits. The command may name
// files of the window's directory with the place holder DIR/.
class TerminalWindow {
public:
    TerminalWindow(const std::string& display, const TerminalCase& terminal, std::string command)
        : display_(display) {
        for (std::size_t at; (at = command.find("DIR/")) != std::string::npos;)
            command.replace(at, 4, quoted(dir_.file("")));
        std::ofstream(dir_.file("run.sh"))
            << "stty -g > " << quoted(dir_.file("before")) << "\n"
            << command << "\n"
            << "echo $? > " << quoted(dir_.file("rc.tmp")) << "\n"
            << "stty -g > " << quoted(dir_.file("after")) << "\n"
            << "mv " << quoted(dir_.file("rc.tmp")) << " " << quoted(dir_.file("rc")) << "\n"
            << "exec sleep 60\n";
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setenv("DISPLAY", display.c_str(), 1);
            std::vector<std::string> args{terminal.program};
            args.insert(args.end(), terminal.arguments.begin(), terminal.arguments.end());
            args.insert(args.end(), {"sh", dir_.file("run.sh")});
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
    }
    ~TerminalWindow() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    TerminalWindow(const TerminalWindow&) = delete;
    TerminalWindow& operator=(const TerminalWindow&) = delete;

    // The window's id once it is mapped, empty if it never came.
    std::string find() {
        const e2e::Finished found =
            e2e::run({"env", "DISPLAY=" + display_, "timeout", "30", "xdotool", "search", "--sync",
                      "--onlyvisible", "--pid", std::to_string(pid_)},
                     "", 40s);
        std::istringstream lines(found.out);
        std::getline(lines, id_);
        return id_;
    }
    // Keys as typed on the keyboard, to the focused window.
    void type(const std::string& text) {
        e2e::run({"env", "DISPLAY=" + display_, "xdotool", "windowfocus", "--sync", id_}, "", 20s);
        for (const char c : text) {
            const std::string key = c == '\r' ? "Return" : std::string(1, c);
            e2e::run({"env", "DISPLAY=" + display_, "xdotool", "key", key}, "", 20s);
            std::this_thread::sleep_for(100ms);
        }
    }
    std::optional<e2e::WindowImage> capture() { return e2e::capture_window(display_, id_); }
    std::optional<int> wait_for_exit(std::chrono::milliseconds timeout) {
        return e2e::wait_for_code_file(dir_.file("rc"), timeout);
    }
    const test::TempDir& dir() const { return dir_; }

private:
    std::string display_;
    test::TempDir dir_;
    pid_t pid_ = -1;
    std::string id_;
};

struct Box {
    int left = 0, top = 0, right = -1, bottom = -1; // inclusive
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

bool is_background(const unsigned char* p) {
    return std::abs(p[0] - BACKGROUND[0]) <= 2 && std::abs(p[1] - BACKGROUND[1]) <= 2 &&
           std::abs(p[2] - BACKGROUND[2]) <= 2;
}

// Where the window, less `edge` pixels round it, is not the terminal's
// background.
Box picture_box(const e2e::WindowImage& image, int edge) {
    Box box{image.width, image.height, -1, -1};
    for (int y = edge; y < image.height - edge; ++y)
        for (int x = edge; x < image.width - edge; ++x)
            if (!is_background(image.at(x, y))) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x);
                box.bottom = std::max(box.bottom, y);
            }
    return box;
}

// The picture, once two looks a while apart agree and it is larger than any
// text could be; nothing if none came within 30 s.
std::optional<e2e::WindowImage> steady_picture(TerminalWindow& window, int edge, Box& box) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    for (std::optional<e2e::WindowImage> last; std::chrono::steady_clock::now() < deadline;) {
        std::this_thread::sleep_for(500ms);
        auto now = window.capture();
        if (!now) return std::nullopt;
        const Box b = picture_box(*now, edge);
        if (last && b.width() > now->width / 2 && b.height() > now->height / 2 &&
            last->rgb == now->rgb) {
            box = b;
            return now;
        }
        last = std::move(now);
    }
    return std::nullopt;
}

// The share of the box's pixels that are not the source's pixel under
// their centre (`want(x, y)` of a source `width` × `height`), within 3 of
// each component (sixel colours are whole percents); the source pixels
// seen right go to `seen` as `key(x, y)`.
template <typename Want, typename Key>
double share_wrong(const e2e::WindowImage& shown, const Box& box, int width, int height, Want want,
                   Key key, std::set<int>& seen) {
    std::size_t wrong = 0;
    for (int y = 0; y < box.height(); ++y) {
        for (int x = 0; x < box.width(); ++x) {
            const int fx = static_cast<int>((2LL * x + 1) * width / (2LL * box.width()));
            const int fy = static_cast<int>((2LL * y + 1) * height / (2LL * box.height()));
            const auto expected = want(fx, fy);
            const unsigned char* got = shown.at(box.left + x, box.top + y);
            const bool same = std::abs(got[0] - expected[0]) <= 3 &&
                              std::abs(got[1] - expected[1]) <= 3 &&
                              std::abs(got[2] - expected[2]) <= 3;
            if (same) seen.insert(key(fx, fy));
            wrong += !same;
        }
    }
    return static_cast<double>(wrong) / (static_cast<double>(box.width()) * box.height());
}

TEST_P(TerminalGraphics, ThePictureIsTheFrameScaledAndTheTerminalComesBack) {
    const TerminalCase& terminal = GetParam();
    TerminalWindow window(server_->name(), terminal,
                          "env -u DISPLAY -u WAYLAND_DISPLAY -u COLORTERM " +
                              quoted(VGAPAN_BINARY) +
                              " --display=terminal --terminal-graphics=auto --seed=3"
                              " --screenshot=DIR/shot.png");
    if (window.find().empty()) GTEST_SKIP() << terminal.program << " does not run under Xvfb here";
    const auto before = window.capture();
    ASSERT_TRUE(before);

    // Step rate 0, the defaults, the mode.
    window.type(std::string("0\r\r\r\r\r\r") + terminal.mode_answer + "\r");

    Box box;
    const std::optional<e2e::WindowImage> shown = steady_picture(window, terminal.window_edge, box);
    ASSERT_TRUE(shown) << "no steady picture in the " << terminal.program << " window";

    window.type("x"); // any key ends the demo
    const auto code = window.wait_for_exit(30s);
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 0);
    EXPECT_EQ(test::file_contents(window.dir().file("before")),
              test::file_contents(window.dir().file("after")));

    const auto frame = test_png::read_file(window.dir().file("shot.png"));
    ASSERT_TRUE(frame);
    // 4:3 to the pixel, as large as the window allows (within a cell of it);
    // in whole cells of a window 40 rows tall, within half a cell.
    const int slack = terminal.whole_cells ? 4 * (shown->height / 40) / 2 : 4;
    EXPECT_LE(std::abs(box.width() * 3 - box.height() * 4), slack)
        << box.width() << 'x' << box.height();
    EXPECT_GT(box.width(), shown->width * 3 / 4);

    // Every pixel is the frame's under it, as the display scales: the pixel
    // under each picture pixel's centre.
    std::set<int> colours_seen;
    const auto index_at = [&](int x, int y) {
        return frame->pixels[static_cast<std::size_t>(y) * frame->width + x];
    };
    const double wrong = share_wrong(
        *shown, box, frame->width, frame->height,
        [&](int x, int y) { return frame->palette[index_at(x, y)]; }, index_at, colours_seen);
    EXPECT_LT(wrong, 0.001) << box.width() << 'x' << box.height();
    // The border, the diagonals and the slugs: several colours, each where it belongs.
    EXPECT_GE(colours_seen.size(), 4u);

    // The terminal as it was: the picture is gone with the alternate screen.
    std::this_thread::sleep_for(500ms);
    const auto after = window.capture();
    ASSERT_TRUE(after);
    // The primary screen's text is all there is: a few percent of the window.
    std::size_t not_background = 0;
    const int edge = terminal.window_edge;
    for (int y = edge; y < after->height - edge; ++y)
        for (int x = edge; x < after->width - edge; ++x)
            not_background += !is_background(after->at(x, y));
    EXPECT_LT(static_cast<double>(not_background) / (after->width * after->height), 0.1)
        << "the picture is still there";
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalGraphics, ::testing::ValuesIn(terminal_cases()),
                         [](const auto& test) { return std::string(test.param.name); });

// kitty itself against the test's model of its image store: the stream a
// panning run sends, replayed in kitty, shows what the model says it shows,
// cell for cell and pixel for pixel. The run is on a pty whose answers are
// those of kitty, which gets the virtual screen once, then edits where slugs
// crawl and the placement moved after the view, and of WezTerm, which gets
// no edits: each picture whole wherever something changed in the view.
struct KittyStreamCase {
    const char* name;
    const char* terminal; // its XTVERSION
    bool edits;
};

void PrintTo(const KittyStreamCase& c, std::ostream* os) {
    *os << c.name;
}

class KittyStream : public ::testing::TestWithParam<KittyStreamCase> {
protected:
    static void SetUpTestSuite() { server_ = new e2e::Xvfb(); }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        if (!server_->running()) GTEST_SKIP() << "no Xvfb";
        if (std::system("command -v kitty >/dev/null") != 0) GTEST_SKIP() << "no kitty";
    }
    static e2e::Xvfb* server_;
};
e2e::Xvfb* KittyStream::server_ = nullptr;

TEST_P(KittyStream, EditsAndPlacementsShowWhatTheModelOfTheImageStoreSays) {
    // On a terminal of kitty's window's cells: the default answers in mode
    // 10h, the view following the first slug.
    constexpr int COLUMNS = 100;
    constexpr int ROWS = 40;
    e2e::PtyRun run({"--display=terminal", "--terminal-graphics=auto", "--seed=3", "--frames=300"},
                    COLUMNS, ROWS);
    ASSERT_TRUE(run.drain_until("Enter step rate", 20s));
    run.type("\r\r\r\r\r\r2");
    run.press("\r");
    ASSERT_TRUE(run.drain_until("\x1b[c", 20s)) << "the terminal was not asked";
    ASSERT_TRUE(run.send(std::string("\x1b_Gi=31;OK\x1b\\\x1b[6;20;10t\x1b[4;800;1000t\x1bP>|") +
                             GetParam().terminal + "\x1b\\\x1b[?62;c",
                         10s));
    const auto code = run.wait(60s, true);
    ASSERT_TRUE(code) << "still running a minute after the questions";
    ASSERT_EQ(*code, 0);
    // From the first update up to the end, where the images are deleted.
    const std::string& out = run.output();
    const std::size_t end = out.rfind(host::KITTY_DELETE);
    ASSERT_NE(end, std::string::npos);
    const std::size_t first_update = out.find("\x1b[?2026h");
    ASSERT_LT(first_update, end);
    const std::string stream = out.substr(first_update, end - first_update);

    test_terminal::KittyTerminal model;
    model.feed(stream);
    ASSERT_TRUE(model.problems.empty()) << model.problems.front();
    const auto count = [&](std::string_view what) {
        std::size_t n = 0;
        for (std::size_t at = 0; (at = stream.find(what, at)) != std::string::npos; ++at) ++n;
        return n;
    };
    if (GetParam().edits) {
        // The image went once and the run panned and edited it.
        EXPECT_EQ(count("\x1b_Ga=T,"), 1u);
        EXPECT_GT(count("\x1b_Ga=p,"), 20u);
        EXPECT_GT(count("\x1b_Ga=f,"), 20u);
    } else {
        EXPECT_EQ(count("\x1b_Ga=f,"), 0u);
        EXPECT_GT(count("\x1b_Ga=T,"), 20u);
    }
    const test_terminal::KittyPlacement* placed = model.top();
    ASSERT_NE(placed, nullptr);
    const auto picture = model.shown();
    ASSERT_TRUE(picture);

    const auto cases = terminal_cases();
    const TerminalCase kitty = *std::find_if(cases.begin(), cases.end(), [](const auto& c) {
        return std::string_view(c.program) == "kitty";
    });
    TerminalWindow window(server_->name(), kitty, "cat DIR/stream");
    std::ofstream(window.dir().file("stream"), std::ios::binary) << stream;
    if (window.find().empty()) GTEST_SKIP() << "kitty does not run under Xvfb here";
    Box box;
    const std::optional<e2e::WindowImage> shown = steady_picture(window, kitty.window_edge, box);
    ASSERT_TRUE(shown) << "no steady picture in the kitty window";

    // Where the placement's cells are, in the window's cells.
    const int cell_width = shown->width / COLUMNS;
    const int cell_height = shown->height / ROWS;
    EXPECT_EQ(box.left, placed->column * cell_width);
    EXPECT_EQ(box.top, placed->row * cell_height);
    EXPECT_EQ(box.width(), placed->columns * cell_width);
    EXPECT_EQ(box.height(), placed->rows * cell_height);
    std::set<int> colours_seen;
    const auto rgb_at = [&](int x, int y) {
        return picture->pixels[static_cast<std::size_t>(y) * picture->width + x];
    };
    const double wrong = share_wrong(
        *shown, box, picture->width, picture->height,
        [&](int x, int y) {
            const pc::Rgb c = rgb_at(x, y);
            return std::array<int, 3>{c.r, c.g, c.b};
        },
        [&](int x, int y) {
            const pc::Rgb c = rgb_at(x, y);
            return c.r << 16 | c.g << 8 | c.b;
        },
        colours_seen);
    EXPECT_LT(wrong, 0.001) << box.width() << 'x' << box.height();
    EXPECT_GE(colours_seen.size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, KittyStream,
    ::testing::Values(KittyStreamCase{"Kitty", "kitty(0.26.5)", true},
                      KittyStreamCase{"WezTerm", "WezTerm 20240203-110809-5046fc22", false}),
    [](const auto& test) { return std::string(test.param.name); });

} // namespace
