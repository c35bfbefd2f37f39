// Faults around the program, through the built binary: standard output that
// fails (a full device, closed, a pipe whose reader left) at each stage of the
// dialogue, standard input that cannot be read, output files that cannot be
// written (refused before the dialogue starts) or that fill the disk at the
// end. Every one ends with its message and exit code, the terminal as it
// was, and no file cut short.
#include "e2e/process_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

const std::string ANSWERS = "\n\n\n\n\nn1\n";

// Single quotes for sh.
std::string quoted(const std::string& s) {
    std::string q = "'";
    for (const char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// A shell line that runs vgapan with `args` and the redirections in `shell`.
e2e::Finished run_in_shell(const std::string& args, const std::string& shell,
                           const std::string& input) {
    return e2e::run({"sh", "-c", "exec " + quoted(VGAPAN_BINARY) + " " + args + " " + shell},
                    input);
}

bool is_runtime_error(const std::string& err, int number) {
    const std::regex message("Runtime error " + std::to_string(number) +
                             " at [0-9A-F]{4}:[0-9A-F]{4}\\.\n");
    return std::regex_match(err, message);
}

// --- Standard output --------------------------------------------------------------

TEST(HardeningFaults, AFailingStandardOutputIsRuntimeError101) {
    struct Case {
        const char* what;
        const char* shell;
    };
    const Case cases[] = {
        {"on a full device", ">/dev/full"},
        {"closed", ">&-"},
        {"read only", "1</dev/null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto run = run_in_shell("--display=none --frames=3", c.shell, ANSWERS);
        ASSERT_FALSE(run.timed_out);
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.exit_code, 101);
        EXPECT_TRUE(is_runtime_error(run.err, 101)) << run.err;
    }
}

TEST(HardeningFaults, AReaderThatLeavesAtAnyStageIsRuntimeError101) {
    // The reader of standard output goes away once `seen` has been written;
    // the program's next write fails. The keys that lead there are sent
    // first, the rest after the reader has gone.
    struct Case {
        const char* seen;
        std::string keys_before, keys_after;
    };
    const Case cases[] = {
        {"", "", ANSWERS},
        {"Runs on an emulated PC", "", ANSWERS},
        {"Enter ball height (3 to 20 recommended) [6]: ", "\n\n", "\n\n\nn1\n"},
        {"Enter # of slugs (1 to 20 required) [6]: ", "\n\n\n\n", "\nn1\n"},
        {"Leave traces (y/n) [n]: ", "\n\n\n\n\n", "y1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("after '") + c.seen + "'");
        int out[2];
        ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
        e2e::Child child({VGAPAN_BINARY, "--display=none", "--frames=3"}, out[1]);
        ::close(out[1]);
        child.write_input(c.keys_before);
        std::string got;
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (got.find(c.seen) == std::string::npos &&
               std::chrono::steady_clock::now() < deadline) {
            char buffer[4096];
            const ssize_t n = ::read(out[0], buffer, sizeof buffer);
            if (n <= 0) break;
            got.append(buffer, static_cast<std::size_t>(n));
        }
        ASSERT_NE(got.find(c.seen), std::string::npos) << got;
        ::close(out[0]);
        child.write_input(c.keys_after);
        child.close_input();
        const auto done = child.finish(30s);
        ASSERT_FALSE(done.timed_out);
        EXPECT_EQ(done.exit_code, 101);
        EXPECT_TRUE(is_runtime_error(done.err, 101)) << done.err;
    }
}

// vgapan run by a shell line in a real terminal (a tmux pane), for faults
// that need the shell: redirections, limits. The terminal's settings are
// recorded before and after.
class ShellInATerminal {
public:
    explicit ShellInATerminal(const std::string& line)
        : socket_("vgapan-faults-" + std::to_string(::getpid()) + "-" +
                  std::to_string(sessions_++)) {
        std::ofstream(dir_.file("run.sh"))
            << "stty -g > " << quoted(dir_.file("before")) << "\n"
            << line << " 2>" << quoted(dir_.file("err")) << "\n"
            << "echo $? > " << quoted(dir_.file("rc.tmp")) << "\n"
            << "stty -g > " << quoted(dir_.file("after")) << "\n"
            << "mv " << quoted(dir_.file("rc.tmp")) << " " << quoted(dir_.file("rc")) << "\n"
            << "exec sleep 60\n";
        started_ = tmux({"-f", "/dev/null", "new-session", "-d", "-x", "100", "-y", "40",
                         "sh " + quoted(dir_.file("run.sh"))}) == 0;
    }
    ~ShellInATerminal() { tmux({"kill-server"}); }
    ShellInATerminal(const ShellInATerminal&) = delete;
    ShellInATerminal& operator=(const ShellInATerminal&) = delete;

    bool started() const { return started_; }
    void keys(const std::string& literal) { tmux({"send-keys", "-t", "0", "-l", literal}); }
    void enter() { tmux({"send-keys", "-t", "0", "Enter"}); }
    // The exit code, once the program has ended.
    std::string exit_code() {
        std::string rc;
        for (int i = 0; i < 1000 && rc.empty(); ++i) {
            std::this_thread::sleep_for(10ms);
            rc = test::file_contents(dir_.file("rc"));
        }
        return rc;
    }
    std::string err() const { return test::file_contents(dir_.file("err")); }
    std::string before() const { return test::file_contents(dir_.file("before")); }
    std::string after() const { return test::file_contents(dir_.file("after")); }

private:
    int tmux(const std::vector<std::string>& args) {
        std::vector<std::string> argv{"tmux", "-L", socket_};
        argv.insert(argv.end(), args.begin(), args.end());
        return e2e::run(argv, "", 20s).exit_code;
    }
    static inline int sessions_ = 0;
    test::TempDir dir_;
    std::string socket_;
    bool started_ = false;
};

// The keys from a terminal, the output on a full device: the program has put
// its terminal into raw mode by the time the write fails.
TEST(HardeningFaults, AFailingOutputWithTheKeysFromATerminalGivesTheTerminalBack) {
    ShellInATerminal shell(quoted(VGAPAN_BINARY) + " --display=none >/dev/full");
    ASSERT_TRUE(shell.started());
    EXPECT_EQ(shell.exit_code(), "101\n");
    EXPECT_TRUE(is_runtime_error(shell.err(), 101)) << shell.err();
    EXPECT_FALSE(shell.before().empty());
    EXPECT_EQ(shell.after(), shell.before());
}

// --- Standard input ---------------------------------------------------------------

TEST(HardeningFaults, StandardInputThatCannotBeReadIsRuntimeError100) {
    test::TempDir dir;
    struct Case {
        const char* what;
        std::string shell;
    };
    const Case cases[] = {
        {"closed", "<&-"},
        {"a directory", "<" + quoted(dir.path().string())},
        {"write only", "0>" + quoted(dir.file("input"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto run = run_in_shell("--display=none --frames=3", c.shell, "");
        ASSERT_FALSE(run.timed_out);
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.exit_code, 100) << run.err;
        // The console still works: the message follows the first prompt there.
        EXPECT_NE(run.out.find("Enter step rate (1 to 5 recommended) [3]: Runtime error 100 at "),
                  std::string::npos)
            << run.out;
    }
}

// --- Output files -----------------------------------------------------------------

TEST(HardeningFaults, AnOutputPathThatCannotBeWrittenIsRefusedBeforeTheDialogue) {
    test::TempDir dir;
    std::ofstream(dir.file("plain")) << "x";
    std::vector<std::pair<const char*, std::string>> paths = {
        {"a missing directory", dir.file("missing/out")},
        {"a directory", dir.path().string()},
        {"below a plain file", dir.file("plain/out")},
        {"no name", ""},
    };
    if (::geteuid() != 0) {
        // Permissions do not stop the superuser.
        std::filesystem::create_directory(dir.file("locked"));
        std::filesystem::permissions(dir.file("locked"), std::filesystem::perms::owner_read |
                                                             std::filesystem::perms::owner_exec);
        paths.push_back({"a directory without write permission", dir.file("locked/out")});
    }
    for (const char* option : {"--dump-vram", "--dump-state", "--screenshot", "--record"}) {
        for (const auto& [what, path] : paths) {
            SCOPED_TRACE(std::string(option) + " at " + what);
            const auto run =
                e2e::run_vgapan({"--display=none", std::string(option) + "=" + path}, ANSWERS);
            EXPECT_EQ(run.exit_code, 2);
            EXPECT_EQ(run.out, "") << "the dialogue must not have started";
            EXPECT_EQ(run.err.rfind(std::string("vgapan: ") + option + ": ", 0), 0U) << run.err;
            if (!path.empty()) {
                EXPECT_NE(run.err.find("'" + path + "'"), std::string::npos) << run.err;
            }
        }
    }
    std::error_code ec;
    std::filesystem::permissions(dir.file("locked"), std::filesystem::perms::owner_all, ec);
    std::vector<std::string> expected{"plain"};
    if (::geteuid() != 0) expected.push_back("locked");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(dir.entries(), expected) << "nothing was created";
    EXPECT_EQ(test::file_contents(dir.file("plain")), "x");
}

TEST(HardeningFaults, ADiskThatFillsAtTheEndLeavesNoFileCutShort) {
    // A file size limit of 100 KiB: the screenshot and the state fit, the
    // 256 KiB video memory dump does not. The writes fail as on a full disk;
    // the program must report it (exit code 1), not die of the limit's signal,
    // and leave neither the cut dump nor its temporary file.
    test::TempDir dir;
    const std::string args =
        "--display=none --seed=1 --frames=20 --dump-vram=" + quoted(dir.file("v.bin")) +
        " --dump-state=" + quoted(dir.file("s.json")) +
        " --screenshot=" + quoted(dir.file("shot.png"));
    const auto run = e2e::run(
        {"sh", "-c", "ulimit -f 100; exec " + quoted(VGAPAN_BINARY) + " " + args}, ANSWERS);
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.signal, 0) << "killed by a signal";
    EXPECT_EQ(run.exit_code, 1) << run.err;
    EXPECT_NE(run.err.find("vgapan: --dump-vram: cannot write '" + dir.file("v.bin") + "'"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"s.json", "shot.png"}));

    // A device that is full: refused at the end, with exit code 1.
    for (const char* option : {"--dump-vram", "--dump-state", "--screenshot"}) {
        SCOPED_TRACE(option);
        const auto full = e2e::run_vgapan(
            {"--display=none", "--frames=2", std::string(option) + "=/dev/full"}, ANSWERS);
        EXPECT_EQ(full.exit_code, 1);
        EXPECT_NE(full.err.find(std::string("vgapan: ") + option + ": cannot write '/dev/full'"),
                  std::string::npos)
            << full.err;
    }
}

// The same file size limit with the keys from a terminal: the terminal must
// come back as it was.
TEST(HardeningFaults, ADiskThatFillsWithTheKeysFromATerminalGivesTheTerminalBack) {
    test::TempDir dir;
    ShellInATerminal shell("ulimit -f 100; " + quoted(VGAPAN_BINARY) +
                           " --display=none --frames=5 --dump-vram=" + quoted(dir.file("v.bin")));
    ASSERT_TRUE(shell.started());
    std::this_thread::sleep_for(300ms);
    for (int i = 0; i < 6; ++i) shell.enter();
    shell.keys("1");
    shell.enter();
    EXPECT_EQ(shell.exit_code(), "1\n") << shell.err();
    EXPECT_EQ(shell.after(), shell.before());
    EXPECT_TRUE(dir.entries().empty());
}

} // namespace
