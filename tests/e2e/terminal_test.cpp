// The terminal display in a real terminal: tmux with a fixed size, driven
// with send-keys and read with capture-pane, escape sequences kept. The
// picture is compared cell by cell with the frames of the same seeded run
// made in this process, reduced to cells the way the display does it.
#include "e2e/process_fixture.h"
#include "host/terminal/cells.h"
#include "host/terminal/screen_model.h"
#include "programs/demo_machine.h"
#include "support/json_reader.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <csignal>
#include <fstream>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using test_terminal::Colour;

std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// vgapan in a detached tmux pane of its own server. A wrapper records the
// terminal settings before and after, the process id and the exit code, and
// keeps the pane open afterwards.
class Pane {
public:
    // `input` redirects the program's standard input, in the syntax of
    // `shell`.
    Pane(int columns, int rows, const std::vector<std::string>& environment,
         const std::vector<std::string>& args, const std::string& input = "",
         const std::string& shell = "sh")
        : columns_(columns), rows_(rows) {
        static std::atomic<int> count{0};
        socket_ = "vgapan-term-" + std::to_string(::getpid()) + "-" + std::to_string(count++);
        // No display server: --display=auto takes the terminal.
        std::string command = "exec env -u COLORTERM -u DISPLAY -u WAYLAND_DISPLAY";
        for (const auto& e : environment) command += " " + quoted(e);
        command += " " + quoted(VGAPAN_BINARY);
        for (const auto& a : args) command += " " + quoted(a);
        if (!input.empty()) command += " " + input;
        std::ofstream(dir_.file("run.sh"))
            << "trap : INT\n"
            << "stty -g > " << quoted(dir_.file("before")) << "\n"
            << shell << " -c " << quoted("echo $$ > " + quoted(dir_.file("pid")) + "; " + command)
            << "\n"
            << "echo $? > " << quoted(dir_.file("rc.tmp")) << "\n"
            << "stty -g > " << quoted(dir_.file("after")) << "\n"
            << "mv " << quoted(dir_.file("rc.tmp")) << " " << quoted(dir_.file("rc")) << "\n"
            << "exec sleep 60\n";
        started_ = tmux({"-f", "/dev/null", "new-session", "-d", "-x", std::to_string(columns),
                         "-y", std::to_string(rows), "sh " + quoted(dir_.file("run.sh"))}) == 0;
    }
    ~Pane() { tmux({"kill-server"}); }
    Pane(const Pane&) = delete;
    Pane& operator=(const Pane&) = delete;

    bool started() const { return started_; }
    const test::TempDir& dir() const { return dir_; }
    void keys(const std::vector<std::string>& names) {
        std::vector<std::string> args{"send-keys", "-t", "0"};
        args.insert(args.end(), names.begin(), names.end());
        tmux(args);
    }
    // The pane with its colours, every cell of every row.
    std::string capture() {
        std::string out;
        tmux({"capture-pane", "-p", "-e", "-N", "-t", "0"}, &out);
        return out;
    }
    std::string text() {
        std::string out;
        tmux({"capture-pane", "-p", "-t", "0"}, &out);
        return out;
    }
    // A pane flag: alternate_on, cursor_flag, wrap_flag.
    std::string flag(const std::string& name) {
        std::string out;
        tmux({"display-message", "-p", "-t", "0", "#{" + name + "}"}, &out);
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }
    bool wait_for_flag(const std::string& name, const std::string& value,
                       std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (flag(name) != value) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }
    bool wait_for_text(const std::string& wanted, std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (text().find(wanted) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }
    void resize(int columns, int rows) {
        columns_ = columns;
        rows_ = rows;
        tmux({"resize-window", "-t", "0", "-x", std::to_string(columns), "-y",
              std::to_string(rows)});
    }
    pid_t pid() const {
        std::ifstream in(dir_.file("pid"));
        pid_t p = -1;
        in >> p;
        return p;
    }
    std::optional<int> wait_for_exit(std::chrono::milliseconds timeout) {
        return e2e::wait_for_code_file(dir_.file("rc"), timeout);
    }
    std::string settings_before() const { return test::file_contents(dir_.file("before")); }
    std::string settings_after() const { return test::file_contents(dir_.file("after")); }
    int columns() const { return columns_; }
    int rows() const { return rows_; }

private:
    int tmux(const std::vector<std::string>& args, std::string* out = nullptr) {
        std::vector<std::string> argv{"tmux", "-L", socket_};
        argv.insert(argv.end(), args.begin(), args.end());
        const e2e::Finished f = e2e::run(argv, "", 20s);
        if (out != nullptr) *out = f.out;
        return f.exit_code;
    }

    test::TempDir dir_;
    std::string socket_;
    bool started_ = false;
    int columns_;
    int rows_;
};

// The step rate, the dialogue's defaults for the rest, then the mode.
void answer(Pane& pane, const std::string& mode, const std::string& step = "") {
    ASSERT_TRUE(pane.wait_for_text("Enter step rate", 20s)) << pane.text();
    if (!step.empty()) pane.keys({step});
    for (int i = 0; i < 6; ++i) pane.keys({"Enter"});
    pane.keys({mode, "Enter"});
}

struct RunFrames {
    std::vector<pc::Frame> frames;
    std::uint8_t first_slug_colour = 0;
};

// Every frame the same seeded run presents, made headless in this process.
RunFrames frames_of_run(std::uint64_t seed, const std::string& mode, std::uint64_t demo_frames,
                        const std::string& step = "") {
    RunFrames run;
    test::DemoMachine m(seed);
    m.display.on_present = [&](const pc::Frame& f, const pc::VideoMemory&) {
        run.frames.push_back(f);
    };
    m.answer(step, "", "", "", "", '\r', mode);
    m.run(demo_frames);
    run.first_slug_colour = BALLS[1].COLOR;
    return run;
}

Colour::Form form_of(host::ColourDepth depth) {
    switch (depth) {
    case host::ColourDepth::TrueColour:
        return Colour::Form::Rgb;
    case host::ColourDepth::Palette256:
        return Colour::Form::Palette256;
    case host::ColourDepth::Ansi16:
        return Colour::Form::Ansi16;
    }
    return Colour::Form::Default;
}

// Cells of the pane that differ from the frame reduced to cells.
int differences(const test_terminal::Screen& screen, const pc::Frame& frame,
                const host::PictureLayout& layout, host::ColourDepth depth) {
    const host::CellSampler sampler(frame.width, frame.height, layout);
    host::CellGrid grid;
    sampler.render(frame, depth, grid);
    int wrong = 0;
    for (int r = 0; r < grid.rows; ++r) {
        for (int c = 0; c < grid.columns; ++c) {
            const auto& shown = screen.at(layout.left + c, layout.top + r);
            wrong += shown.top() != Colour{form_of(depth), grid.at(c, r).top} ||
                     shown.bottom() != Colour{form_of(depth), grid.at(c, r).bottom};
        }
    }
    return wrong;
}

// The pane's picture, frozen: the program is stopped while tmux takes in
// what it had sent, so the capture holds one whole update.
test_terminal::Screen frozen_capture(Pane& pane) {
    ::kill(pane.pid(), SIGSTOP);
    std::this_thread::sleep_for(300ms);
    test_terminal::Screen screen(pane.columns(), pane.rows());
    screen.feed_capture(pane.capture());
    ::kill(pane.pid(), SIGCONT);
    return screen;
}

// Looks at the picture 300 ms apart: one of them could catch an update that
// the terminal had only taken in part when the program was stopped (a write
// the pty could not take whole), so a picture is tested in every look.
std::vector<test_terminal::Screen> looks_at(Pane& pane, int count) {
    std::vector<test_terminal::Screen> looks;
    for (int i = 0; i < count; ++i) {
        std::this_thread::sleep_for(300ms);
        looks.push_back(frozen_capture(pane));
    }
    return looks;
}

struct ShownFrame {
    std::size_t look = 0;  // the look that shows it
    std::size_t frame = 0; // the frame of the run
};

// The first look that shows a frame of the run, and that frame; `fewest` is
// the fewest cells any look differs in from any frame when none does.
std::optional<ShownFrame> shown_frame(const std::vector<test_terminal::Screen>& looks,
                                      const std::vector<pc::Frame>& frames,
                                      const host::PictureLayout& layout, host::ColourDepth depth,
                                      int* fewest) {
    int best = 1 << 30;
    for (std::size_t look = 0; look < looks.size(); ++look) {
        for (std::size_t i = frames.size(); i-- > 0;) {
            const int wrong = differences(looks[look], frames[i], layout, depth);
            best = std::min(best, wrong);
            if (wrong == 0) return ShownFrame{look, i};
        }
    }
    *fewest = best;
    return std::nullopt;
}

std::uint64_t demo_frames_run(const std::string& state_file) {
    const auto state = test_json::parse(test::file_contents(state_file));
    if (!state) return 0;
    return (*state)["frames"].unsigned_integer();
}

struct DepthCase {
    const char* name;
    std::vector<std::string> environment;
    std::vector<std::string> options;
    host::ColourDepth depth;
};

TEST(TerminalDisplay, PaneShowsAFrameOfTheRunInEachColourDepth) {
    const DepthCase cases[] = {
        {"24-bit from COLORTERM",
         {"COLORTERM=truecolor", "TERM=xterm-256color"},
         {},
         host::ColourDepth::TrueColour},
        {"256 forced",
         {"COLORTERM=truecolor", "TERM=xterm-256color"},
         {"--colors=256"},
         host::ColourDepth::Palette256},
        {"16 from TERM=linux", {"TERM=linux"}, {}, host::ColourDepth::Ansi16},
    };
    for (const DepthCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir files;
        std::vector<std::string> args = {"--display=terminal", "--seed=5",
                                         "--dump-state=" + files.file("s.json")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        Pane pane(100, 40, c.environment, args);
        ASSERT_TRUE(pane.started());
        // Slug 1 starts at x = 9 and moves a pixel a frame: for two seconds
        // at least the window it centres on stays at the virtual screen's left
        // edge, and shows the border there.
        answer(pane, "1", "1");
        ASSERT_TRUE(pane.wait_for_flag("alternate_on", "1", 20s));
        EXPECT_EQ(pane.flag("cursor_flag"), "0");
        EXPECT_EQ(pane.flag("wrap_flag"), "0");
        const std::vector<test_terminal::Screen> looks = looks_at(pane, 3);

        pane.keys({"q"});
        ASSERT_EQ(pane.wait_for_exit(30s), 0);
        EXPECT_EQ(pane.flag("alternate_on"), "0");
        EXPECT_EQ(pane.flag("cursor_flag"), "1");
        EXPECT_EQ(pane.flag("wrap_flag"), "1");
        EXPECT_EQ(pane.settings_after(), pane.settings_before());

        // Only the depth's own colour codes reached the terminal.
        for (const test_terminal::Screen& look : looks) {
            EXPECT_TRUE(look.unknown.empty()) << look.unknown.front();
            ASSERT_FALSE(look.forms_used.empty());
            for (const Colour::Form f : look.forms_used) ASSERT_EQ(f, form_of(c.depth));
        }

        const RunFrames run = frames_of_run(5, "1", demo_frames_run(files.file("s.json")), "1");
        ASSERT_GT(run.frames.size(), 10u);
        const host::PictureLayout layout = host::fit_picture({100, 40});
        int fewest = 0;
        const std::optional<ShownFrame> shown =
            shown_frame(looks, run.frames, layout, c.depth, &fewest);
        ASSERT_TRUE(shown) << "no frame of the run matches; the nearest differs in " << fewest
                           << " cells";
        const test_terminal::Screen& screen = looks[shown->look];

        // That frame has the window at the virtual screen's left or top edge,
        // so the border (colour 1, one pixel wide) runs along that edge of the
        // picture in every half cell; and slug 1, which the window follows,
        // shows in its colour.
        const pc::Frame& f = run.frames[shown->frame];
        const auto colour_of = [&](std::uint8_t i) {
            return Colour{form_of(c.depth), host::terminal_colour(f.palette[i], c.depth)};
        };
        const int view_x = f.start_address % f.bytes_per_line * 8 + f.pel_panning;
        const int view_y = f.start_address / f.bytes_per_line;
        ASSERT_TRUE(view_x == 0 || view_y == 0) << "window at " << view_x << ',' << view_y;
        if (view_x == 0) {
            for (int r = 0; r < layout.rows; ++r) {
                const auto& cell = screen.at(layout.left, layout.top + r);
                EXPECT_EQ(cell.top(), colour_of(1)) << "row " << r;
                EXPECT_EQ(cell.bottom(), colour_of(1)) << "row " << r;
            }
        }
        if (view_y == 0) {
            for (int col = 0; col < layout.columns; ++col)
                EXPECT_EQ(screen.at(layout.left + col, layout.top).top(), colour_of(1))
                    << "column " << col;
        }
        int slug_cells = 0;
        for (int r = 0; r < layout.rows; ++r)
            for (int col = 0; col < layout.columns; ++col) {
                const auto& cell = screen.at(layout.left + col, layout.top + r);
                slug_cells += (cell.top() == colour_of(run.first_slug_colour)) +
                              (cell.bottom() == colour_of(run.first_slug_colour));
            }
        EXPECT_GE(slug_cells, 2);
    }
}

TEST(TerminalDisplay, EveryWayOutOfTheDemoGivesTheTerminalBack) {
    struct Case {
        const char* name;
        const char* key; // typed in the pane, or else
        int signal;      // sent to the program
        int exit_code;
        bool dialogue_left; // no text mode came back, so no clear
    };
    const Case cases[] = {
        {"a key", "q", 0, 0, false},
        {"Ctrl+C", "C-c", 0, 255, true},
        {"SIGTERM", nullptr, SIGTERM, 255, true},
        {"SIGHUP", nullptr, SIGHUP, 255, true},
        {"a fatal signal", nullptr, SIGSEGV, 128 + SIGSEGV, true},
        {"SIGQUIT, whose default is to end the process", nullptr, SIGQUIT, 128 + SIGQUIT, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without --display: auto chooses the terminal.
        // (A sanitizer build reports the fatal signal: in plain text, please.)
        Pane pane(80, 24,
                  {"COLORTERM=truecolor", "TERM=xterm-256color", "ASAN_OPTIONS=color=never",
                   "UBSAN_OPTIONS=color=never"},
                  {});
        ASSERT_TRUE(pane.started());
        answer(pane, "3");
        ASSERT_TRUE(pane.wait_for_flag("alternate_on", "1", 20s));
        std::this_thread::sleep_for(300ms);
        if (c.key != nullptr)
            pane.keys({c.key});
        else
            ::kill(pane.pid(), c.signal);
        const auto code = pane.wait_for_exit(30s);
        ASSERT_TRUE(code);
        // A sanitizer build reports the fatal signal its own way, with its own code.
        if (c.signal == SIGSEGV)
            EXPECT_NE(*code, 0);
        else
            EXPECT_EQ(*code, c.exit_code);
        EXPECT_EQ(pane.flag("alternate_on"), "0");
        EXPECT_EQ(pane.flag("cursor_flag"), "1");
        EXPECT_EQ(pane.flag("wrap_flag"), "1");
        EXPECT_EQ(pane.settings_after(), pane.settings_before());
        // (A sanitizer build writes its report of the fatal signal there.)
        const std::string text = pane.text();
        if (c.signal != SIGSEGV) {
            EXPECT_EQ(text.find("Which mode (1-2 only) [1]: 3") != std::string::npos,
                      c.dialogue_left)
                << text;
        }
        // Whatever is on the primary screen is in the terminal's own colours.
        test_terminal::Screen screen(80, 24);
        screen.feed_capture(pane.capture());
        EXPECT_TRUE(screen.forms_used.empty());
    }
}

TEST(TerminalDisplay, AResizeLaysThePictureOutAgain) {
    test::TempDir files;
    Pane pane(100, 40, {"COLORTERM=truecolor", "TERM=xterm-256color"},
              {"--display=terminal", "--seed=8", "--dump-state=" + files.file("s.json")});
    ASSERT_TRUE(pane.started());
    answer(pane, "2");
    ASSERT_TRUE(pane.wait_for_flag("alternate_on", "1", 20s));
    std::this_thread::sleep_for(300ms);
    pane.resize(61, 30);
    std::this_thread::sleep_for(100ms);
    const std::vector<test_terminal::Screen> looks = looks_at(pane, 3);
    pane.keys({"q"});
    ASSERT_EQ(pane.wait_for_exit(30s), 0);

    const RunFrames run = frames_of_run(8, "2", demo_frames_run(files.file("s.json")));
    const host::PictureLayout layout = host::fit_picture({61, 30});
    EXPECT_EQ(layout, (host::PictureLayout{0, 3, 61, 23}));
    int fewest = 0;
    const std::optional<ShownFrame> shown =
        shown_frame(looks, run.frames, layout, host::ColourDepth::TrueColour, &fewest);
    ASSERT_TRUE(shown) << "nearest differs in " << fewest << " cells";
    const test_terminal::Screen& screen = looks[shown->look];
    // Nothing was left of the old, larger layout.
    for (int r = 0; r < 30; ++r)
        for (int col = 0; col < 61; ++col)
            if (r < layout.top || r >= layout.top + layout.rows) {
                EXPECT_EQ(screen.at(col, r).background, Colour{}) << col << ',' << r;
            }
}

TEST(TerminalDisplay, ARuntimeErrorDuringTheDemoIsShownOnThePrimaryScreen) {
    // The keys come over a connection that is then reset: the next key read
    // fails, and the program ends with its run-time error message while the
    // picture is shown.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string port = std::to_string(ntohs(address.sin_port));

    Pane pane(100, 40, {"COLORTERM=truecolor", "TERM=xterm-256color"},
              {"--display=terminal", "--seed=4"}, "</dev/tcp/127.0.0.1/" + port, "bash");
    ASSERT_TRUE(pane.started());
    pollfd waiting{listener, POLLIN, 0};
    ASSERT_EQ(::poll(&waiting, 1, 5000), 1) << pane.text();
    const int keys = ::accept(listener, nullptr, nullptr);
    ::close(listener);
    ASSERT_GE(keys, 0);
    const std::string answers = "\n\n\n\n\ny\n";
    ASSERT_EQ(::write(keys, answers.data(), answers.size()), static_cast<ssize_t>(answers.size()));
    ASSERT_TRUE(pane.wait_for_flag("alternate_on", "1", 20s)) << pane.text();
    std::this_thread::sleep_for(500ms);
    // Closed with a linger of 0: the connection is reset, not ended.
    const linger reset{1, 0};
    ::setsockopt(keys, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::close(keys);

    ASSERT_EQ(pane.wait_for_exit(30s), 100);
    EXPECT_EQ(pane.flag("alternate_on"), "0");
    EXPECT_EQ(pane.flag("cursor_flag"), "1");
    const std::string text = pane.text();
    const std::size_t at = text.find("Runtime error 100 at ");
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(at, text.rfind("Runtime error 100 at ")) << text;
    // After the dialogue, where the program left off.
    EXPECT_LT(text.find("Which mode (1-2 only) [1]: "), at) << text;
}

// A file that cannot be written is reported where it can be read: after the
// return to text mode, which clears the screen.
TEST(TerminalDisplay, AFailedScreenshotIsReportedAfterTheTerminalComesBack) {
    Pane pane(100, 40, {"COLORTERM=truecolor", "TERM=xterm-256color"},
              {"--display=terminal", "--seed=4", "--screenshot=/dev/full"});
    ASSERT_TRUE(pane.started());
    answer(pane, "2");
    ASSERT_TRUE(pane.wait_for_flag("alternate_on", "1", 20s));
    std::this_thread::sleep_for(300ms);
    pane.keys({"q"});
    ASSERT_EQ(pane.wait_for_exit(30s), 1);
    EXPECT_EQ(pane.flag("alternate_on"), "0");
    const std::string text = pane.text();
    EXPECT_NE(text.find("vgapan: --screenshot: cannot write '/dev/full'"), std::string::npos)
        << text;
}

} // namespace
