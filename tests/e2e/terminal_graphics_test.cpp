// True pixels in real terminals under Xvfb: xterm as a VT340 (sixel) and
// kitty (its graphics protocol), each asked by --terminal-graphics=auto.
// The picture in a screenshot of the terminal's window, cropped to where it
// differs from the terminal's own background, must be the frame the run
// saves with --screenshot, scaled as the display scales it. The runs use
// step rate 0, so that the picture stands still while it is captured.
#include "e2e/process_fixture.h"
#include "e2e/xvfb_fixture.h"
#include "support/png_reader.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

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
        {"KittyGraphicsMode10h", "kitty", kitty, "2", 0},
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
// and after the run and its exit code, then waits.
class TerminalWindow {
public:
    TerminalWindow(const std::string& display, const TerminalCase& terminal) : display_(display) {
        std::ofstream(dir_.file("run.sh"))
            << "stty -g > " << quoted(dir_.file("before")) << "\n"
            << "env -u DISPLAY -u WAYLAND_DISPLAY -u COLORTERM " << quoted(VGAPAN_BINARY)
            << " --display=terminal --terminal-graphics=auto --seed=3 --screenshot="
            << quoted(dir_.file("shot.png")) << "\n"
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

TEST_P(TerminalGraphics, ThePictureIsTheFrameScaledAndTheTerminalComesBack) {
    const TerminalCase& terminal = GetParam();
    TerminalWindow window(server_->name(), terminal);
    if (window.find().empty()) GTEST_SKIP() << terminal.program << " does not run under Xvfb here";
    const auto before = window.capture();
    ASSERT_TRUE(before);

    // Step rate 0, the defaults, the mode.
    window.type(std::string("0\r\r\r\r\r\r") + terminal.mode_answer + "\r");

    // The picture, once two looks a while apart agree.
    std::optional<e2e::WindowImage> shown;
    Box box;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    for (std::optional<e2e::WindowImage> last; std::chrono::steady_clock::now() < deadline;) {
        std::this_thread::sleep_for(500ms);
        auto now = window.capture();
        ASSERT_TRUE(now);
        const Box b = picture_box(*now, terminal.window_edge);
        // Larger than any text could be: the picture is up.
        if (last && b.width() > now->width / 2 && b.height() > now->height / 2 &&
            last->rgb == now->rgb) {
            shown = std::move(now);
            box = b;
            break;
        }
        last = std::move(now);
    }
    ASSERT_TRUE(shown) << "no steady picture in the " << terminal.program << " window";

    window.type("x"); // any key ends the demo
    const auto code = window.wait_for_exit(30s);
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 0);
    EXPECT_EQ(test::file_contents(window.dir().file("before")),
              test::file_contents(window.dir().file("after")));

    const auto frame = test_png::read_file(window.dir().file("shot.png"));
    ASSERT_TRUE(frame);
    // 4:3 to the pixel, as large as the window allows (within a cell of it).
    EXPECT_LE(std::abs(box.width() * 3 - box.height() * 4), 4)
        << box.width() << 'x' << box.height();
    EXPECT_GT(box.width(), shown->width * 3 / 4);

    // Every pixel is the frame's under it, as the display scales: the pixel
    // under each picture pixel's centre.
    std::size_t wrong = 0;
    std::set<int> colours_seen;
    for (int y = 0; y < box.height(); ++y) {
        for (int x = 0; x < box.width(); ++x) {
            const int fx = static_cast<int>((2LL * x + 1) * frame->width / (2LL * box.width()));
            const int fy = static_cast<int>((2LL * y + 1) * frame->height / (2LL * box.height()));
            const unsigned char index =
                frame->pixels[static_cast<std::size_t>(fy) * frame->width + fx];
            const auto& want = frame->palette[index];
            const unsigned char* got = shown->at(box.left + x, box.top + y);
            // Sixel colours are whole percents.
            const bool same = std::abs(got[0] - want[0]) <= 3 && std::abs(got[1] - want[1]) <= 3 &&
                              std::abs(got[2] - want[2]) <= 3;
            if (same) colours_seen.insert(index);
            wrong += !same;
        }
    }
    const double share_wrong =
        static_cast<double>(wrong) / (static_cast<double>(box.width()) * box.height());
    EXPECT_LT(share_wrong, 0.001) << wrong << " of " << box.width() << 'x' << box.height();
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

} // namespace
