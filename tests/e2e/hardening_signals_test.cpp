// Break signals at every stage of a run. SIGINT (Ctrl+C), SIGTERM and SIGHUP
// all end the program as Ctrl+Break does: exit code 255, the terminal in the
// mode it was in before (stty -g the same), the end-of-demo dumps absent and
// a recording complete or absent, never a truncated file.
//
// The stages a signal cannot be aimed at from outside (a mode set, one frame
// of the demo) are hit in-process: the host's own signal handlers, the
// signal raised from the display or the console at that moment.
#include "PROGRAMS/program.h"
#include "e2e/process_fixture.h"
#include "e2e/pty_fixture.h"
#include "e2e/tmux_fixture.h"
#include "host/keys/frame_limit.h"
#include "host/posix/signals.h"
#include "pc/clock.h"
#include "pc/console.h"
#include "pc/display.h"
#include "pc/machine.h"
#include "pc/program_exit.h"
#include "support/gif_reader.h"
#include "support/json_reader.h"
#include "support/png_reader.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <deque>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <sys/types.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

const char* signal_name(int signal) {
    switch (signal) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "signal";
    }
}

// --- In-process: the stage a signal arrives at, exactly -------------------------------

enum class Stage {
    StepPrompt,
    WidthPrompt,
    HeightPrompt,
    SectionsPrompt,
    SlugsPrompt,
    TracesQuestion,
    ModeQuestion,
    GraphicsModeSet,
    DemoFrame,
    TextModeSetAtTheEnd,
};

struct StageCase {
    Stage stage;
    const char* name;
    const char* console_text; // the signal comes as this text is written
    int exit_code;
};

const StageCase STAGES[] = {
    {Stage::StepPrompt, "StepPrompt", "Enter step rate", 255},
    {Stage::WidthPrompt, "WidthPrompt", "Enter ball width", 255},
    {Stage::HeightPrompt, "HeightPrompt", "Enter ball height", 255},
    {Stage::SectionsPrompt, "SectionsPrompt", "Enter # of slug sections", 255},
    {Stage::SlugsPrompt, "SlugsPrompt", "Enter # of slugs", 255},
    {Stage::TracesQuestion, "TracesQuestion", "Leave traces", 255},
    {Stage::ModeQuestion, "ModeQuestion", "Which mode", 255},
    {Stage::GraphicsModeSet, "GraphicsModeSet", nullptr, 255},
    {Stage::DemoFrame, "DemoFrame", nullptr, 255},
    // Once the demo's key has been read the program does no more console
    // calls, so a break that arrives while text mode is set again is never
    // acted on: the run has already done all it had to and ends with 0.
    {Stage::TextModeSetAtTheEnd, "TextModeSetAtTheEnd", nullptr, 0},
};

class SignallingOutput final : public pc::ConsoleOutput {
public:
    SignallingOutput(const char* text, int signal) : text_(text), signal_(signal) {}
    bool write(std::string_view s) override {
        if (text_ != nullptr && s.find(text_) != std::string_view::npos) ::raise(signal_);
        return true;
    }
    bool clear_screen() override { return true; }

private:
    const char* text_;
    int signal_;
};

class SignallingDisplay final : public pc::Display {
public:
    SignallingDisplay(Stage stage, int signal) : stage_(stage), signal_(signal) {}
    void mode_changed(const pc::ModeInfo& info) override {
        if (info.graphics) {
            graphics_seen_ = true;
            if (stage_ == Stage::GraphicsModeSet) ::raise(signal_);
        } else if (graphics_seen_ && stage_ == Stage::TextModeSetAtTheEnd) {
            ::raise(signal_);
        }
    }
    void present(const pc::PresentedFrame&) override {
        if (stage_ == Stage::DemoFrame && ++presents_ == 5) ::raise(signal_);
    }

private:
    Stage stage_;
    int signal_;
    bool graphics_seen_ = false;
    int presents_ = 0;
};

// Every answer typed at once; the input never ends, so only the frame limit
// (or the break) ends the demo.
class TypedAnswers final : public pc::KeySource {
public:
    void poll(std::deque<pc::Keystroke>& into, std::size_t room) override {
        for (; room > 0 && !left_.empty(); --room, left_.remove_prefix(1))
            into.push_back({static_cast<std::uint8_t>(left_[0] == '\n' ? '\r' : left_[0]), 0});
    }
    void wait(int) override {}
    bool ended() const override { return false; }

private:
    std::string_view left_ = "4\n9\n8\n20\n12\ny2\n";
};

int run_with_signal_at(const StageCase& c, int signal) {
    host::install_signal_handlers();
    pc::clear_break();
    pc::VirtualClock clock;
    SignallingDisplay display(c.stage, signal);
    SignallingOutput output(c.console_text, signal);
    pc::Machine machine(clock, display, output);
    machine.bind();
    TypedAnswers keys;
    machine.keyboard().add_source(keys);
    host::FrameLimitKeys frame_limit(40);
    machine.keyboard().add_source(frame_limit);
    machine.set_fixed_seed(1);
    RESETPROGRAMSTATE();
    try {
        VGAPAN();
    } catch (const pc::ProgramExit& exit) {
        return exit.code;
    }
    return -1;
}

TEST(HardeningSignals, ABreakSignalAtEveryStageOfTheRun) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const StageCase& c : STAGES) {
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            SCOPED_TRACE(std::string(c.name) + ", " + signal_name(signal));
            EXPECT_EXIT(::_exit(run_with_signal_at(c, signal)),
                        ::testing::ExitedWithCode(c.exit_code), "");
        }
    }
}

// --- In a real terminal ----------------------------------------------------------

// The process whose command line holds `argument`, a path unique to the test.
pid_t pid_with_argument(const std::string& argument) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(entry.path() / "cmdline", std::ios::binary);
        std::string arg;
        while (std::getline(in, arg, '\0'))
            if (arg == argument) return static_cast<pid_t>(std::stol(name));
    }
    return -1;
}

enum class TerminalStage { Prompt, TracesQuestion, ModeQuestion, Demo };

struct TerminalCase {
    TerminalStage stage;
    const char* stage_name;
    int signal;
    const char* display;
};

void PrintTo(const TerminalCase& c, std::ostream* os) {
    *os << c.stage_name << ", " << signal_name(c.signal) << ", --display=" << c.display;
}

class BreakInATerminal : public ::testing::TestWithParam<TerminalCase> {};

TEST_P(BreakInATerminal, EndsWith255AndTheTerminalAsItWas) {
    const TerminalCase& c = GetParam();
    test::TempDir dir;
    const std::string unique = "--dump-state=" + dir.file("state.json");
    e2e::TmuxSession tmux({std::string("--display=") + c.display, "--seed=9", unique});
    ASSERT_TRUE(tmux.started());
    ASSERT_TRUE(tmux.wait_for_screen("Enter step rate", 30s));

    if (c.stage != TerminalStage::Prompt) {
        for (int i = 0; i < 5; ++i) tmux.keys({"Enter"});
        ASSERT_TRUE(tmux.wait_for_screen("Leave traces", 20s));
    }
    if (c.stage == TerminalStage::ModeQuestion || c.stage == TerminalStage::Demo) {
        tmux.text("y");
        ASSERT_TRUE(tmux.wait_for_screen("Which mode", 20s));
    }
    if (c.stage == TerminalStage::Demo) {
        tmux.text("2");
        tmux.keys({"Enter"});
        std::this_thread::sleep_for(500ms);
    }

    if (c.signal == SIGINT) {
        tmux.keys({"C-c"}); // through the terminal: its line discipline raises SIGINT
    } else {
        const pid_t pid = pid_with_argument(unique);
        ASSERT_GT(pid, 0);
        ASSERT_EQ(::kill(pid, c.signal), 0);
    }
    EXPECT_EQ(tmux.wait_for_exit(30s), 255);
    EXPECT_EQ(tmux.settings_after(), tmux.settings_before());
    EXPECT_FALSE(std::filesystem::exists(dir.file("state.json")))
        << "the dumps belong to a demo that ended normally";
}

std::vector<TerminalCase> terminal_cases() {
    std::vector<TerminalCase> cases;
    const std::pair<TerminalStage, const char*> stages[] = {
        {TerminalStage::Prompt, "Prompt"},
        {TerminalStage::TracesQuestion, "TracesQuestion"},
        {TerminalStage::ModeQuestion, "ModeQuestion"},
        {TerminalStage::Demo, "Demo"},
    };
    for (const auto& [stage, name] : stages)
        for (const int signal : {SIGINT, SIGTERM, SIGHUP})
            cases.push_back({stage, name, signal, "none"});
    // The terminal display draws the demo itself, on the alternate screen.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        cases.push_back({TerminalStage::Demo, "Demo", signal, "terminal"});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Stages, BreakInATerminal, ::testing::ValuesIn(terminal_cases()),
                         [](const ::testing::TestParamInfo<TerminalCase>& test) {
                             return std::string(test.param.stage_name) + "_" +
                                    signal_name(test.param.signal) + "_" + test.param.display;
                         });

// --- Files written at the end ----------------------------------------------------

bool record_supported() {
    static const bool supported =
        e2e::run_vgapan({"--help"}, "").out.find("--record") != std::string::npos;
    return supported;
}

// Each file asked for is complete, by reading it back whole, or absent; no
// temporary file is left beside them.
void expect_complete_or_absent(const test::TempDir& dir, bool expect_dumps) {
    const std::vector<std::string> names = dir.entries();
    for (const std::string& name : names) {
        EXPECT_TRUE(name == "v.bin" || name == "s.json" || name == "shot.png" || name == "r.gif")
            << "left behind: " << name;
    }
    const auto present = [&](const char* name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    EXPECT_EQ(present("v.bin"), expect_dumps);
    EXPECT_EQ(present("s.json"), expect_dumps);
    EXPECT_EQ(present("shot.png"), expect_dumps);
    if (present("v.bin")) {
        EXPECT_EQ(test::file_contents(dir.file("v.bin")).size(), 4U * 65536U);
    }
    if (present("s.json")) {
        EXPECT_TRUE(test_json::parse(test::file_contents(dir.file("s.json"))));
    }
    if (present("shot.png")) {
        EXPECT_TRUE(test_png::read_file(dir.file("shot.png")));
    }
    if (present("r.gif")) {
        const auto gif = test_gif::read_file(dir.file("r.gif"));
        ASSERT_TRUE(gif);
        EXPECT_FALSE(gif->pictures.empty());
    }
}

std::vector<std::string> all_outputs(const test::TempDir& dir) {
    std::vector<std::string> args{"--display=none", "--seed=4", "--dump-vram=" + dir.file("v.bin"),
                                  "--dump-state=" + dir.file("s.json"),
                                  "--screenshot=" + dir.file("shot.png")};
    if (record_supported()) args.push_back("--record=" + dir.file("r.gif"));
    return args;
}

TEST(HardeningSignals, FilesAreCompleteOrAbsentHoweverTheDemoIsBroken) {
    struct Case {
        const char* what;
        std::vector<int> signals;
        // Delivered together, while the program is stopped, so that the second
        // arrives before the first has been acted on: the forced end.
        bool together;
        // Not a break: the process dies by the signal, as its default says,
        // with the recording under way removed rather than left half written.
        int dies_by = 0;
    };
    const Case cases[] = {
        {"SIGINT", {SIGINT}, false},
        {"SIGTERM", {SIGTERM}, false},
        {"SIGHUP", {SIGHUP}, false},
        {"SIGTERM and SIGINT at once: the second ends the program there", {SIGTERM, SIGINT}, true},
        {"SIGHUP and SIGTERM at once", {SIGHUP, SIGTERM}, true},
        {"SIGQUIT", {SIGQUIT}, false, SIGQUIT},
        {"SIGUSR1", {SIGUSR1}, false, SIGUSR1},
        {"SIGALRM", {SIGALRM}, false, SIGALRM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        std::vector<std::string> argv{VGAPAN_BINARY, "--clock=real"};
        for (const auto& a : all_outputs(dir)) argv.push_back(a);
        e2e::Child child(argv);
        child.write_input("\n\n\n\n20\ny3\n"); // input stays open: the demo runs on
        ASSERT_TRUE(child.wait_for_output("Which mode (1-2 only) [1]: ", 20s));
        std::this_thread::sleep_for(500ms);
        if (c.together) child.send_signal(SIGSTOP);
        for (const int signal : c.signals) child.send_signal(signal);
        if (c.together) child.send_signal(SIGCONT);
        const auto done = child.finish(30s);
        ASSERT_FALSE(done.timed_out);
        EXPECT_EQ(done.signal, c.dies_by) << done.err;
        if (c.dies_by != 0) {
            EXPECT_TRUE(dir.entries().empty()) << dir.entries().front();
        } else {
            EXPECT_EQ(done.exit_code, 255) << done.err;
            expect_complete_or_absent(dir, false);
        }
    }
}

TEST(HardeningSignals, ARunThatEndsNormallyWritesEveryFileWhole) {
    test::TempDir dir;
    std::vector<std::string> args = all_outputs(dir);
    args.push_back("--frames=60");
    const auto run = e2e::run_vgapan(args, "\n\n\n\n20\ny3\n");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    expect_complete_or_absent(dir, true);
    if (record_supported()) {
        EXPECT_TRUE(std::filesystem::exists(dir.file("r.gif")));
    }
}

// Signals ignored by whoever started the program are left ignored: the run
// goes on to its normal end, every file whole, nothing removed on the way.
TEST(HardeningSignals, SignalsTheParentIgnoredLeaveTheRunAsItWas) {
    test::TempDir dir;
    std::string command = "trap '' QUIT USR1 ALRM PROF; exec";
    for (const std::string& a :
         std::vector<std::string>{VGAPAN_BINARY, "--clock=real", "--frames=90"})
        command += " '" + a + "'";
    for (const std::string& a : all_outputs(dir)) command += " '" + a + "'";
    e2e::Child child({"bash", "-c", command});
    child.write_input("\n\n\n\n20\ny3\n");
    ASSERT_TRUE(child.wait_for_output("Which mode (1-2 only) [1]: ", 20s));
    std::this_thread::sleep_for(300ms);
    for (const int signal : {SIGQUIT, SIGUSR1, SIGALRM, SIGPROF}) child.send_signal(signal);
    const auto done = child.finish(30s);
    ASSERT_FALSE(done.timed_out);
    EXPECT_EQ(done.signal, 0);
    EXPECT_EQ(done.exit_code, 0) << done.err;
    EXPECT_EQ(done.err, "");
    expect_complete_or_absent(dir, true);
    if (record_supported()) {
        EXPECT_TRUE(std::filesystem::exists(dir.file("r.gif")));
    }
}

// A terminal that hangs up at a prompt: SIGHUP (to the process that leads the
// terminal's session) and reads and writes that fail come in either order.
// The end is the same: 255 and nothing written, as there is nowhere to write.
// Several rounds each, as the order varies from run to run.
TEST(HardeningSignals, ATerminalThatHangsUpAtAPromptEndsWith255AndNoMessage) {
    struct Case {
        const char* what;
        e2e::PtyOptions options;
        const char* prompt;
        std::string typed;
    };
    const Case cases[] = {
        {"the session's terminal, at the first prompt", {true, true}, "step rate", ""},
        {"the session's terminal, at the traces question", {true, true}, "traces", "\r\r\r\r\r"},
        {"a terminal that is not the session's: no SIGHUP", {false, true}, "step rate", ""},
        {"keys from the terminal, output to a file", {true, false}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int round = 0; round < 5; ++round) {
            SCOPED_TRACE(round);
            e2e::PtyChild child({VGAPAN_BINARY, "--display=none"}, c.options);
            ASSERT_TRUE(child.started());
            ASSERT_TRUE(child.wait_for_raw_mode(20s));
            ASSERT_TRUE(child.type(c.typed, 20s));
            if (*c.prompt != '\0') {
                ASSERT_TRUE(child.wait_for_output(c.prompt, 20s));
            }
            child.hang_up();
            const auto done = child.finish(20s);
            ASSERT_FALSE(done.timed_out);
            EXPECT_EQ(done.signal, 0);
            EXPECT_EQ(done.exit_code, 255);
            EXPECT_EQ(done.err, "");
        }
    }
}

} // namespace
