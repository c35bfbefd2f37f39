// The terminal display when the terminal misbehaves: nobody reads it, it
// claims to be huge, it answers no question, and the program is stopped and
// continued from an interactive shell. vgapan runs on a pty this test holds
// (or in tmux), so that the test decides what the terminal does.
#include "e2e/process_fixture.h"
#include "e2e/pty_run.h"
#include "e2e/tmux_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using Clock = e2e::PtyRun::Clock;
using e2e::PtyRun;

constexpr char ENTER_ALTERNATE[] = "\x1b[?1049h";
constexpr char DIALOGUE_MODE_10H[] = "\r\r\r\r\r\r2\r";

// Until the pty's buffer is full and the program's writes wait on it.
void stop_reading_until_full() {
    std::this_thread::sleep_for(3s);
}

TEST(TerminalFaults, ATerminalNobodyReadsDoesNotKeepTheProgramFromEnding) {
    const struct {
        const char* name;
        bool key_first; // the demo ended by a key before the signals
        int signal;
        int signals; // how many, 300 ms apart
    } cases[] = {
        {"one SIGTERM", false, SIGTERM, 1},
        {"two SIGTERMs", false, SIGTERM, 2},
        {"a key, then a SIGTERM", true, SIGTERM, 1},
        {"Ctrl+C's SIGINT", false, SIGINT, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PtyRun run({"--display=terminal", "--terminal-graphics=blocks", "--seed=1"}, 200, 60);
        ASSERT_TRUE(run.drain_until("Enter step rate", 20s)) << run.output();
        run.type(DIALOGUE_MODE_10H);
        ASSERT_TRUE(run.drain_until(ENTER_ALTERNATE, 20s));
        stop_reading_until_full();
        if (c.key_first) {
            run.press("x");
            // The demo has ended; its giving the terminal back waits for room.
            std::this_thread::sleep_for(1s);
            EXPECT_FALSE(run.wait(0ms)) << "ended without writing its restore";
        }
        const auto start = Clock::now();
        for (int i = 0; i < c.signals; ++i) {
            if (i > 0) std::this_thread::sleep_for(300ms);
            ::kill(run.pid(), c.signal);
        }
        const auto code = run.wait(10s);
        ASSERT_TRUE(code) << "still running 10 s after the signal";
        // The break's 255; after a key the demo may have ended on its own, 0.
        if (c.key_first)
            EXPECT_TRUE(*code == 0 || *code == 255) << *code;
        else
            EXPECT_EQ(*code, 255);
        EXPECT_LT(Clock::now() - start, 3s);
    }
}

TEST(TerminalFaults, AHugeTerminalKeepsMemorySmallAndStillDraws) {
    for (const char* graphics : {"--terminal-graphics=blocks", "--terminal-graphics=sixel"}) {
        SCOPED_TRACE(graphics);
        PtyRun run({"--display=terminal", graphics, "--seed=1", "--frames=200"}, 65535, 65535);
        ASSERT_TRUE(run.drain_until("Enter step rate", 20s));
        run.type(DIALOGUE_MODE_10H);
        ASSERT_TRUE(run.drain_until(ENTER_ALTERNATE, 20s));
        const std::size_t entered = run.output().size();
        long peak = 0;
        const auto end = Clock::now() + 3s;
        while (Clock::now() < end) {
            run.drain(100ms);
            peak = std::max(peak, run.peak_kb());
        }
        EXPECT_GT(peak, 0);
        EXPECT_LT(peak, 64 * 1024) << "kB at the peak";
        // It draws: more than the clears a picture of nothing would take.
        EXPECT_GT(run.output().size() - entered, 20000u);
        const auto code = run.wait(30s, true);
        ASSERT_TRUE(code);
        EXPECT_EQ(*code, 0);
    }
}

constexpr char UPPER_HALF[] = "\xE2\x96\x80";
constexpr char LOWER_HALF[] = "\xE2\x96\x84";

TEST(TerminalFaults, AutoFallsBackToHalfBlocksWhereNoAnswerComes) {
    // A terminal that answers nothing at all: the questions go out, no
    // answer comes, and the picture is half blocks once the wait is over.
    PtyRun run({"--display=terminal", "--terminal-graphics=auto", "--seed=1", "--frames=100"}, 100,
               40);
    ASSERT_TRUE(run.drain_until("Enter step rate", 20s));
    run.type("\r\r\r\r\r\r2");
    run.press("\r");
    const auto asked = Clock::now();
    ASSERT_TRUE(run.drain_until("\x1b[c", 10s)) << "the terminal was not asked";
    ASSERT_TRUE(run.drain_until(UPPER_HALF, 10s) || run.drain_until(LOWER_HALF, 1s));
    // The wait (300 ms) and a draw, with room for a slow machine.
    EXPECT_LT(Clock::now() - asked, 2s);
    const auto code = run.wait(30s, true);
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 0);
    EXPECT_EQ(run.output().find("\x1bP"), std::string::npos) << "a sixel image was sent";
    EXPECT_EQ(run.output().find("\x1b_Ga=T"), std::string::npos) << "a kitty image was sent";
}

TEST(TerminalFaults, AutoInTmuxWithoutSixelIsHalfBlocks) {
    // tmux answers the questions itself, without sixel among its attributes.
    e2e::TmuxSession tmux({"--display=terminal", "--terminal-graphics=auto", "--seed=1"});
    ASSERT_TRUE(tmux.started());
    ASSERT_TRUE(tmux.wait_for_screen("Enter step rate", 20s));
    tmux.keys({"Enter", "Enter", "Enter", "Enter", "Enter", "Enter", "2", "Enter"});
    const auto asked = Clock::now();
    std::string last;
    ASSERT_TRUE(tmux.wait_for_screen(UPPER_HALF, 10s, &last)) << last;
    EXPECT_LT(Clock::now() - asked, 2s);
    tmux.keys({"x"});
    const auto code = tmux.wait_for_exit(20s);
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 0);
    EXPECT_EQ(tmux.settings_before(), tmux.settings_after());
}

// An interactive shell in a tmux pane of its own.
class ShellPane {
public:
    ShellPane() {
        static std::atomic<int> count{0};
        socket_ = "vgapan-shell-" + std::to_string(::getpid()) + "-" + std::to_string(count++);
        started_ = tmux({"-f", "/dev/null", "new-session", "-d", "-x", "100", "-y", "40",
                         "env -u DISPLAY -u WAYLAND_DISPLAY PS1='READY$ ' bash --norc --noprofile "
                         "-i"}) == 0;
    }
    ~ShellPane() { tmux({"kill-server"}); }
    ShellPane(const ShellPane&) = delete;
    ShellPane& operator=(const ShellPane&) = delete;

    bool started() const { return started_; }
    void keys(const std::vector<std::string>& names) {
        std::vector<std::string> args{"send-keys", "-t", "0"};
        args.insert(args.end(), names.begin(), names.end());
        tmux(args);
    }
    std::string flag(const std::string& name) {
        std::string out;
        tmux({"display-message", "-p", "-t", "0", "#{" + name + "}"}, &out);
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }
    std::string text() {
        std::string out;
        tmux({"capture-pane", "-p", "-t", "0"}, &out);
        return out;
    }
    bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
        const auto end = Clock::now() + timeout;
        while (!done()) {
            if (Clock::now() > end) return false;
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }

private:
    int tmux(std::vector<std::string> args, std::string* out = nullptr) {
        args.insert(args.begin(), {"tmux", "-L", socket_});
        const e2e::Finished f = e2e::run(args, "", 20s);
        if (out != nullptr) *out = f.out;
        return f.exit_code;
    }
    std::string socket_;
    bool started_ = false;
};

TEST(TerminalFaults, StopAndContinueGiveTheTerminalBackAndTakeItAgain) {
    ShellPane shell;
    ASSERT_TRUE(shell.started());
    ASSERT_TRUE(
        shell.wait_for([&] { return shell.text().find("READY$") != std::string::npos; }, 20s));
    test::TempDir dir;
    const std::string pid_file = dir.file("pid");
    // The program in the foreground, its pid written first.
    shell.keys({"sh -c 'echo $$ > " + pid_file + "; exec " + VGAPAN_BINARY +
                    " --display=terminal --terminal-graphics=blocks --seed=2'",
                "Enter"});
    ASSERT_TRUE(shell.wait_for(
        [&] { return shell.text().find("Enter step rate") != std::string::npos; }, 20s));
    shell.keys({"Enter", "Enter", "Enter", "Enter", "Enter", "Enter", "2", "Enter"});
    ASSERT_TRUE(shell.wait_for([&] { return shell.flag("alternate_on") == "1"; }, 20s));
    pid_t pid = 0;
    std::ifstream(pid_file) >> pid;
    ASSERT_GT(pid, 0);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("stop " + std::to_string(round + 1));
        ::kill(pid, SIGTSTP);
        // Stopped: the shell's prompt on the primary screen, the cursor shown.
        ASSERT_TRUE(
            shell.wait_for([&] { return shell.text().find("Stopped") != std::string::npos; }, 20s))
            << shell.text();
        EXPECT_EQ(shell.flag("alternate_on"), "0");
        EXPECT_EQ(shell.flag("cursor_flag"), "1");
        EXPECT_EQ(shell.flag("wrap_flag"), "1");
        // The shell's own line editing works as ever: it echoes what is typed.
        shell.keys({"clear", "Enter"});
        ASSERT_TRUE(
            shell.wait_for([&] { return shell.text().find("Stopped") == std::string::npos; }, 20s));
        shell.keys({"fg", "Enter"});
        // Continued: the picture again, on the alternate screen.
        ASSERT_TRUE(shell.wait_for(
            [&] {
                return shell.flag("alternate_on") == "1" &&
                       shell.text().find(UPPER_HALF) != std::string::npos;
            },
            20s))
            << shell.text();
        EXPECT_EQ(shell.flag("cursor_flag"), "0");
    }
    // Raw again: one key, no Enter, ends the demo.
    shell.keys({"x"});
    ASSERT_TRUE(shell.wait_for([&] { return shell.flag("alternate_on") == "0"; }, 20s));
    shell.keys({"echo CODE=$?", "Enter"});
    ASSERT_TRUE(
        shell.wait_for([&] { return shell.text().find("CODE=0") != std::string::npos; }, 20s))
        << shell.text();
}

} // namespace
