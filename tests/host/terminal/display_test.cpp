// The terminal display as a whole, writing into a pipe: the screen taken at
// the graphics mode set and given back at text mode or when the display
// goes away, frames drawn at most 30 times a second, the newest one shown.
#include "host/posix/terminal_mode.h"
#include "host/terminal/kitty_encoder.h"
#include "host/terminal/screen_model.h"
#include "host/terminal/stdout_output.h"
#include "host/terminal/terminal_display.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Everything written into a pipe, collected on a thread of its own so that
// the display never blocks on a full pipe. Each read is made under the lock,
// so that a take that finds the pipe empty has all that was written before.
class PipeReader {
public:
    PipeReader() {
        if (::pipe(fds_) != 0) ADD_FAILURE() << "no pipe";
        reader_ = std::thread([this] {
            char buffer[65536];
            for (;;) {
                pollfd ready{fds_[0], POLLIN, 0};
                if (::poll(&ready, 1, -1) < 0 && errno != EINTR) break;
                std::lock_guard lock(mutex_);
                const ssize_t n = ::read(fds_[0], buffer, sizeof buffer);
                if (n <= 0) break;
                text_.append(buffer, static_cast<std::size_t>(n));
            }
        });
    }
    ~PipeReader() {
        close_writer();
        reader_.join();
        ::close(fds_[0]);
    }
    int writer() const { return fds_[1]; }
    void close_writer() {
        if (fds_[1] >= 0) ::close(fds_[1]);
        fds_[1] = -1;
    }
    // What arrived since the last call: after a moment for the display's own
    // thread, everything written before it (a busy machine may take the
    // reader a while to reach; ten seconds at most).
    std::string take() {
        std::this_thread::sleep_for(20ms);
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                int pending = 0;
                if (::ioctl(fds_[0], FIONREAD, &pending) != 0 || pending == 0 ||
                    std::chrono::steady_clock::now() > deadline)
                    return std::exchange(text_, {});
            }
            std::this_thread::sleep_for(1ms);
        }
    }

private:
    int fds_[2] = {-1, -1};
    std::thread reader_;
    std::mutex mutex_;
    std::string text_;
};

// A pipe has no size: the display takes COLUMNS and LINES.
struct TerminalSizeFromEnvironment {
    TerminalSizeFromEnvironment() {
        ::setenv("COLUMNS", "40", 1);
        ::setenv("LINES", "15", 1);
    }
    ~TerminalSizeFromEnvironment() {
        ::unsetenv("COLUMNS");
        ::unsetenv("LINES");
    }
};

pc::ModeInfo graphics_mode() {
    pc::ModeInfo m;
    m.mode = 0x12;
    m.graphics = true;
    m.width = 640;
    m.height = 480;
    m.refresh_hz = 59.94;
    return m;
}

pc::ModeInfo text_mode() {
    pc::ModeInfo m;
    m.mode = 0x03;
    return m;
}

pc::Frame frame_of_colour(std::uint8_t colour) {
    pc::Frame f;
    f.width = 640;
    f.height = 480;
    f.pixels.assign(640 * 480, colour);
    for (int i = 0; i < 16; ++i)
        f.palette[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i * 17), 0, 0};
    return f;
}

host::TerminalDisplayConfig config_for(int fd) {
    host::TerminalDisplayConfig c;
    c.fd = fd;
    c.colours = host::ColourDepth::TrueColour;
    return c;
}

// Waits until the display has drawn `count` frames in all.
bool wait_for_draws(const host::TerminalDisplay& d, std::uint64_t count) {
    for (int i = 0; i < 200 && d.statistics().frames_drawn < count; ++i)
        std::this_thread::sleep_for(5ms);
    return d.statistics().frames_drawn >= count;
}

const pc::VideoMemory memory{};

TEST(TerminalDisplay, GraphicsModeTakesTheScreenAndTextModeGivesItBack) {
    const TerminalSizeFromEnvironment size;
    PipeReader pipe;
    host::TerminalDisplay display(config_for(pipe.writer()));
    test_terminal::Screen screen(40, 15);

    display.mode_changed(graphics_mode());
    screen.feed(pipe.take());
    EXPECT_TRUE(screen.modes[1049]);
    EXPECT_FALSE(screen.modes[25]);
    EXPECT_FALSE(screen.modes[7]);

    display.present(pc::ReadyFrame(frame_of_colour(5), memory));
    ASSERT_TRUE(wait_for_draws(display, 1));
    screen.feed(pipe.take());
    EXPECT_TRUE(screen.unknown.empty());
    // 40 × 15 holds a 40 × 15 picture of 4:3 (40 cells wide, 30 half cells tall).
    EXPECT_EQ(screen.cells_written(), 40 * 15);
    EXPECT_EQ(screen.at(0, 0).top(),
              (test_terminal::Colour{test_terminal::Colour::Form::Rgb, 0x550000}));
    EXPECT_FALSE(screen.modes[2026]); // every update ends its synchronized update

    display.mode_changed(text_mode());
    screen.feed(pipe.take());
    EXPECT_FALSE(screen.modes[1049]);
    EXPECT_TRUE(screen.modes[25]);
    EXPECT_TRUE(screen.modes[7]);
    EXPECT_EQ(screen.foreground, test_terminal::Colour{});
    EXPECT_EQ(screen.background, test_terminal::Colour{});

    // Frames after the return to text mode draw nothing.
    display.present(pc::ReadyFrame(frame_of_colour(6), memory));
    std::this_thread::sleep_for(60ms);
    EXPECT_TRUE(pipe.take().empty());
}

TEST(TerminalDisplay, GoingAwayInAGraphicsModeGivesTheScreenBack) {
    // The program ended without a return to text mode (a break, an error).
    const TerminalSizeFromEnvironment size;
    PipeReader pipe;
    test_terminal::Screen screen(40, 15);
    {
        host::TerminalDisplay display(config_for(pipe.writer()));
        display.mode_changed(graphics_mode());
        display.present(pc::ReadyFrame(frame_of_colour(9), memory));
        ASSERT_TRUE(wait_for_draws(display, 1));
    }
    screen.feed(pipe.take());
    EXPECT_FALSE(screen.modes[1049]);
    EXPECT_TRUE(screen.modes[25]);
    EXPECT_TRUE(screen.modes[7]);
    EXPECT_FALSE(screen.modes[2026]);

    // The restore sequence alone does the same (the signal handlers' way).
    test_terminal::Screen other(40, 15);
    other.feed("\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[?2026h\x1b[38;2;1");
    other.unknown.clear();
    other.feed(host::TerminalScreen::restore_sequence());
    EXPECT_FALSE(other.modes[1049]);
    EXPECT_TRUE(other.modes[25]);
    EXPECT_TRUE(other.modes[7]);
    EXPECT_FALSE(other.modes[2026]);
}

TEST(TerminalDisplay, DrawsAtMostThirtyTimesASecondAndShowsTheNewestFrame) {
    const TerminalSizeFromEnvironment size;
    PipeReader pipe;
    host::TerminalDisplay display(config_for(pipe.writer()));
    display.mode_changed(graphics_mode());

    // 70 frames a second for a second, each a new picture.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 70; ++i) {
        display.present(
            pc::ReadyFrame(frame_of_colour(static_cast<std::uint8_t>(1 + i % 15)), memory));
        std::this_thread::sleep_until(start + (i + 1) * 1000000us / 70);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto drawn = display.statistics().frames_drawn;
    EXPECT_LE(drawn, static_cast<std::uint64_t>(seconds * 30) + 1);
    // A draw is due every 33 ms and a frame comes every 14 ms, so about 30
    // are drawn; a sanitized build on a busy machine draws slowly, hence the
    // margin.
    EXPECT_GE(drawn, 10u);

    // After a pause the next frame is due at once, and it is what shows.
    std::this_thread::sleep_for(50ms);
    test_terminal::Screen screen(40, 15);
    screen.feed(pipe.take());
    display.present(pc::ReadyFrame(frame_of_colour(0), memory));
    ASSERT_TRUE(wait_for_draws(display, drawn + 1));
    screen.feed(pipe.take());
    EXPECT_EQ(screen.cells_written(), 40 * 15);
    EXPECT_EQ(screen.at(20, 7).bottom(),
              (test_terminal::Colour{test_terminal::Colour::Form::Rgb, 0}));
    display.release();
}

// A presented frame that counts the scan-outs asked of it.
class CountingFrame final : public pc::PresentedFrame {
public:
    CountingFrame(const pc::Frame& frame, const pc::VideoMemory& memory)
        : frame_(frame), memory_(memory) {}
    const pc::FrameInfo& info() const override { return frame_; }
    const pc::Frame& frame() const override {
        ++scans;
        return frame_;
    }
    const pc::VideoMemory& memory() const override { return memory_; }
    mutable int scans = 0;

private:
    const pc::Frame& frame_;
    const pc::VideoMemory& memory_;
};

TEST(TerminalDisplay, KittyImagesPanFromVideoMemoryAndScanOutOnlyWhereTheViewIsNoRectangle) {
    const TerminalSizeFromEnvironment size;
    PipeReader pipe;
    host::TerminalDisplayConfig c = config_for(pipe.writer());
    c.graphics = host::TerminalGraphics::Kitty;
    host::TerminalDisplay display(c);
    display.mode_changed(graphics_mode());
    (void)pipe.take();

    pc::Frame f = frame_of_colour(5);
    f.bytes_per_line = 80;
    f.line_compare = 1023;
    const CountingFrame in_memory(f, memory);
    display.present(in_memory);
    ASSERT_TRUE(wait_for_draws(display, 1));
    EXPECT_EQ(in_memory.scans, 0);
    EXPECT_NE(pipe.take().find("\x1b_Ga=T,f=24,o=z,i=1,"), std::string::npos);

    // Panned during the frame: its own pixels, over the virtual screen. It
    // comes at the emulated refresh until a draw is due and takes it.
    f.panning_uniform = false;
    const CountingFrame scanned(f, memory);
    for (int i = 0; i < 200 && display.statistics().frames_drawn < 2; ++i) {
        display.present(scanned);
        std::this_thread::sleep_for(14ms);
    }
    ASSERT_EQ(display.statistics().frames_drawn, 2u);
    EXPECT_GE(scanned.scans, 1);
    EXPECT_NE(pipe.take().find("\x1b_Ga=T,f=24,o=z,z=1,i=2,"), std::string::npos);
    display.release();
    EXPECT_NE(pipe.take().find(host::KITTY_DELETE), std::string::npos);
}

TEST(TerminalDisplay, ColoursFollowTheConfiguredDepth) {
    const TerminalSizeFromEnvironment size;
    for (const host::ColourDepth depth :
         {host::ColourDepth::Palette256, host::ColourDepth::Ansi16}) {
        PipeReader pipe;
        host::TerminalDisplayConfig c = config_for(pipe.writer());
        c.colours = depth;
        host::TerminalDisplay display(c);
        EXPECT_EQ(display.depth(), depth);
        display.mode_changed(graphics_mode());
        pc::Frame f = frame_of_colour(0);
        for (std::size_t i = 0; i < f.pixels.size(); ++i) f.pixels[i] = (i / 640 / 16) % 16;
        display.present(pc::ReadyFrame(f, memory));
        ASSERT_TRUE(wait_for_draws(display, 1));
        display.release();
        test_terminal::Screen screen(40, 15);
        screen.feed(pipe.take());
        EXPECT_TRUE(screen.unknown.empty());
        ASSERT_FALSE(screen.forms_used.empty());
        for (const auto form : screen.forms_used)
            EXPECT_EQ(form, depth == host::ColourDepth::Ansi16
                                ? test_terminal::Colour::Form::Ansi16
                                : test_terminal::Colour::Form::Palette256);
    }
}

TEST(TerminalDisplay, AFailedWriteStopsTheDrawingButNotTheProgram) {
    const TerminalSizeFromEnvironment size;
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    host::TerminalDisplay display(config_for(fds[1]));
    display.mode_changed(graphics_mode());
    ::close(fds[0]); // the terminal has gone: writes fail with EPIPE
    ::signal(SIGPIPE, SIG_IGN);
    for (int i = 0; i < 10; ++i) {
        display.present(pc::ReadyFrame(frame_of_colour(static_cast<std::uint8_t>(i)), memory));
        std::this_thread::sleep_for(40ms);
    }
    EXPECT_EQ(display.statistics().frames_drawn, 0u);
    display.mode_changed(text_mode());
    ::close(fds[1]);
}

TEST(TerminalDisplay, ConsoleTextWrittenOverThePictureReachesThePrimaryScreen) {
    // A run-time error message written while the picture shows: held, then
    // written once after the terminal is given back, on every way out.
    const TerminalSizeFromEnvironment size;
    const std::string message = "Runtime error 100 at 1A2B:0042.\n";
    constexpr std::string_view LEAVE_ALTERNATE = "\x1b[?1049l";
    struct Case {
        const char* how;
        void (*give_back)(host::TerminalDisplay&);
    };
    const Case cases[] = {
        {"the return to text mode", [](host::TerminalDisplay& d) { d.mode_changed(text_mode()); }},
        {"the program's end (the display released)", [](host::TerminalDisplay& d) { d.release(); }},
        {"the host's terminal restore",
         [](host::TerminalDisplay&) {
             host::TerminalMode mode;
             mode.restore();
         }},
        {"a signal handler's restore", nullptr},
    };
    // Up to the way out; a signal handler's restore is the last thing the
    // process does.
    const auto show_and_write = [&](host::TerminalDisplay& display, host::StdoutOutput& console) {
        display.mode_changed(graphics_mode());
        display.present(pc::ReadyFrame(frame_of_colour(3), memory));
        wait_for_draws(display, 1);
        // Written in two pieces, as the console may.
        console.write(message.substr(0, 10));
        console.write(message.substr(10));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        PipeReader pipe;
        std::string sent;
        // Once the terminal is back, text goes straight to it.
        std::string after;
        if (c.give_back == nullptr) {
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                host::TerminalDisplay display(config_for(pipe.writer()));
                host::StdoutOutput console(pipe.writer(), &display.screen());
                show_and_write(display, console);
                host::TerminalMode::restore_from_signal();
                ::_exit(0);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status));
            sent = pipe.take();
            host::StdoutOutput console(pipe.writer());
            EXPECT_TRUE(console.write("after\n"));
            after = pipe.take();
        } else {
            host::TerminalDisplay display(config_for(pipe.writer()));
            host::StdoutOutput console(pipe.writer(), &display.screen());
            show_and_write(display, console);
            ASSERT_GE(display.statistics().frames_drawn, 1u);
            sent = pipe.take();
            EXPECT_EQ(sent.find("Runtime"), std::string::npos) << "drawn over the picture";
            c.give_back(display);
            sent += pipe.take();
            EXPECT_TRUE(console.write("after\n"));
            after = pipe.take();
        }
        const std::size_t left = sent.find(LEAVE_ALTERNATE);
        ASSERT_NE(left, std::string::npos);
        EXPECT_EQ(sent.find(message), left + LEAVE_ALTERNATE.size());
        EXPECT_EQ(sent.find("Runtime"), sent.rfind("Runtime")) << "written twice";
        EXPECT_EQ(after, "after\n");
    }
}

} // namespace
