// The start-up dialogue typed in a real terminal: tmux with a fixed size,
// keys sent with send-keys, the screen read with capture-pane and compared
// with the exact text the dialogue must leave, line for line. Where the
// answers matter, the state at the end of a seeded run with a frame limit is
// compared byte for byte with the same answers piped to a headless run: the
// same seed, answers and frames give the same state, so any answer taken
// wrongly shows there.
#include "e2e/process_fixture.h"
#include "e2e/tmux_fixture.h"
#include "support/json_reader.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;
using Keys = std::vector<std::string>; // tmux key names, or text that is no key name

const Lines BANNER = {
    "VGA panning demonstration, by the vgapan authors",
    "Slugs crawl over a virtual screen larger than the display;",
    "the window follows the first one, panned pixel by pixel.",
    "",
    "Press Enter to take the value in brackets.",
    "Any key ends the demonstration.",
    "Runs on an emulated PC with a VGA adapter.",
    "",
};

const std::array<std::string, 5> NUMBER_PROMPTS = {
    "Enter step rate (1 to 5 recommended) [3]: ",
    "Enter ball width  (3 to 20 recommended) [7]: ",
    "Enter ball height (3 to 20 recommended) [6]: ",
    "Enter # of slug sections (1 to 40 required) [10]: ",
    "Enter # of slugs (1 to 20 required) [6]: ",
};
const std::string TRACES_PROMPT = "Leave traces (y/n) [n]: ";
const Lines MODE_MENU = {
    "Select a screen mode:",
    "    1:  320x200x16, mode 0Dh",
    "    2:  640x350x16, mode 10h",
    "    3:  640x480x16, mode 12h",
    "",
};
const std::string MODE_PROMPT = "Which mode (1-2 only) [1]: ";

std::string without_trailing_blanks(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The pane as capture-pane gives it: rows without their trailing blanks, no
// empty rows at the end.
std::string screen_text(const Lines& lines) {
    std::string text;
    for (const auto& line : lines) text += without_trailing_blanks(line) + "\n";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

// What the dialogue shows once answered: each prompt with the answer as
// echoed, the traces echo, the menu and the mode answer typed so far.
struct Shown {
    std::array<std::string, 5> numbers;
    char traces = 'N';
    std::string mode;
};

Lines dialogue_lines(const Shown& shown) {
    Lines lines = BANNER;
    for (std::size_t i = 0; i < NUMBER_PROMPTS.size(); ++i)
        lines.push_back(NUMBER_PROMPTS[i] + shown.numbers[i]);
    lines.push_back(TRACES_PROMPT + shown.traces);
    lines.emplace_back();
    lines.insert(lines.end(), MODE_MENU.begin(), MODE_MENU.end());
    lines.push_back(MODE_PROMPT + shown.mode);
    return lines;
}

// Polls until `done` holds for the screen; the last screen in `last`.
template <typename Predicate>
bool screen_comes_to(e2e::TmuxSession& tmux, Predicate done, std::chrono::milliseconds timeout,
                     std::string* last) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        *last = tmux.screen();
        if (done(*last)) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
}

// Polls until the pane shows exactly `wanted`; gives the last screen seen.
std::string screen_once_it_is(e2e::TmuxSession& tmux, const std::string& wanted,
                              std::chrono::milliseconds timeout = 30s) {
    std::string last;
    screen_comes_to(
        tmux, [&](const std::string& s) { return s == wanted; }, timeout, &last);
    return last;
}

// The display server variables are taken away while the pane is made, so
// that the default display is what a terminal without a desktop gets.
class WithoutDisplayServer {
public:
    WithoutDisplayServer() {
        for (std::size_t i = 0; i < NAMES.size(); ++i) {
            if (const char* v = std::getenv(NAMES[i])) saved_[i] = v;
            ::unsetenv(NAMES[i]);
        }
    }
    ~WithoutDisplayServer() {
        for (std::size_t i = 0; i < NAMES.size(); ++i)
            if (saved_[i]) ::setenv(NAMES[i], saved_[i]->c_str(), 1);
    }
    WithoutDisplayServer(const WithoutDisplayServer&) = delete;
    WithoutDisplayServer& operator=(const WithoutDisplayServer&) = delete;

private:
    static constexpr std::array<const char*, 2> NAMES = {"DISPLAY", "WAYLAND_DISPLAY"};
    std::array<std::optional<std::string>, 2> saved_;
};

// vgapan in a 100 x 40 pane, answered as a user would: each answer typed
// once its question shows.
class Typist {
public:
    explicit Typist(const std::vector<std::string>& args, Keys line_end = {"Enter"})
        : line_end_(std::move(line_end)) {
        WithoutDisplayServer no_server;
        tmux_ = std::make_unique<e2e::TmuxSession>(args);
    }

    e2e::TmuxSession& tmux() { return *tmux_; }

    // Waits for `prompt` (each is on the screen once; capture-pane drops the
    // blank after it); false when it does not come.
    [[nodiscard]] bool wait_for(const std::string& prompt) {
        std::string last;
        if (tmux_->wait_for_screen(without_trailing_blanks(prompt), 30s, &last)) return true;
        ADD_FAILURE() << "no \"" << prompt << "\" on the screen:\n" << last;
        return false;
    }
    void type(const Keys& keys) {
        if (!keys.empty()) tmux_->keys(keys);
    }
    void end_line() { tmux_->keys(line_end_); }

    // The five numeric questions, each answer then the line end.
    [[nodiscard]] bool answer_numbers(const std::array<Keys, 5>& answers) {
        for (std::size_t i = 0; i < answers.size(); ++i) {
            if (!wait_for(NUMBER_PROMPTS[i])) return false;
            type(answers[i]);
            end_line();
        }
        return true;
    }
    [[nodiscard]] bool answer_traces(const Keys& keys) {
        if (!wait_for(TRACES_PROMPT)) return false;
        type(keys);
        return true;
    }
    // The mode answer without its line end, so that the whole dialogue can be
    // read before the demo starts.
    [[nodiscard]] bool type_mode(const Keys& keys) {
        if (!wait_for(MODE_PROMPT)) return false;
        type(keys);
        return true;
    }
    // Every question with Enter: the defaults.
    [[nodiscard]] bool answer_defaults() {
        if (!answer_numbers({}) || !answer_traces({"Enter"}) || !type_mode({})) return false;
        end_line();
        return true;
    }

    // The program has not ended within `moment` (the demo runs on).
    bool still_running(std::chrono::milliseconds moment = 500ms) {
        return !tmux_->wait_for_exit(moment).has_value();
    }
    void expect_terminal_restored() {
        EXPECT_FALSE(tmux_->settings_before().empty());
        EXPECT_EQ(tmux_->settings_after(), tmux_->settings_before());
    }

private:
    Keys line_end_;
    std::unique_ptr<e2e::TmuxSession> tmux_;
};

// The state at the end of a headless run given `input` on a pipe.
std::string piped_state(const std::vector<std::string>& args, const std::string& input) {
    test::TempDir dir;
    std::vector<std::string> all = args;
    all.push_back("--dump-state=" + dir.file("state.json"));
    const e2e::Finished run = e2e::run_vgapan(all, input, 20s);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    return test::file_contents(dir.file("state.json"));
}

TEST(DialogueInTerminal, TheWholeDialogueShowsAsTypedAndTextModeClearsTheScreenAtTheEnd) {
    struct Case {
        const char* name;
        std::vector<std::string> display;
        bool picture; // the demo is drawn in the terminal
    };
    // Without a display server the default display is the terminal itself:
    // the demo takes the alternate screen, and the dialogue looks the same.
    const Case cases[] = {{"--display=none", {"--display=none"}, false},
                          {"default display", {}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"--seed=2", "--frames=100"};
        args.insert(args.end(), c.display.begin(), c.display.end());
        Typist typist(args);
        auto& tmux = typist.tmux();
        ASSERT_TRUE(tmux.started());

        Lines first = BANNER;
        first.push_back(NUMBER_PROMPTS[0]);
        EXPECT_EQ(screen_once_it_is(tmux, screen_text(first)), screen_text(first));

        ASSERT_TRUE(typist.answer_numbers({{{"2"}, {"5"}, {"4"}, {"12"}, {"3"}}}));
        ASSERT_TRUE(typist.answer_traces({"y"}));
        ASSERT_TRUE(typist.type_mode({"2"}));
        const std::string whole =
            screen_text(dialogue_lines({{"2", "5", "4", "12", "3"}, 'Y', "2"}));
        EXPECT_EQ(screen_once_it_is(tmux, whole), whole);

        typist.end_line();
        if (c.picture) {
            // 100 frames in real time: long enough to see the picture.
            std::string last;
            EXPECT_TRUE(screen_comes_to(
                tmux,
                [](const std::string& s) {
                    return s.find("Select a screen mode:") == std::string::npos &&
                           (s.find("\u2580") != std::string::npos ||
                            s.find("\u2584") != std::string::npos);
                },
                30s, &last))
                << last;
        }
        EXPECT_EQ(tmux.wait_for_exit(15s), 0);
        // Back in text mode, which clears the screen.
        EXPECT_EQ(screen_once_it_is(tmux, ""), "");
        typist.expect_terminal_restored();
    }
}

TEST(DialogueInTerminal, EnterAsCrAsLfOrAsCrLfTogetherEndsALineOnce) {
    const std::vector<std::string> run = {"--display=none", "--seed=11", "--frames=100"};
    const std::string reference = piped_state(run, "2\n5\n4\n12\n3\ny2\n");
    ASSERT_TRUE(test_json::parse(reference)) << reference;

    struct Case {
        const char* name;
        Keys line_end;
    };
    // A CR LF taken as two Enters would give the next question an empty
    // answer, and after the mode answer it would be a key that ends the demo
    // before its frames have run.
    for (const Case& c : {Case{"CR", {"C-m"}}, Case{"LF", {"C-j"}},
                          Case{"CR LF in one write", {"-H", "0d", "0a"}}}) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        std::vector<std::string> args = run;
        args.push_back("--dump-state=" + dir.file("state.json"));
        Typist typist(args, c.line_end);
        ASSERT_TRUE(typist.tmux().started());
        ASSERT_TRUE(typist.answer_numbers({{{"2"}, {"5"}, {"4"}, {"12"}, {"3"}}}));
        ASSERT_TRUE(typist.answer_traces({"y"}));
        ASSERT_TRUE(typist.type_mode({"2"}));
        const std::string whole =
            screen_text(dialogue_lines({{"2", "5", "4", "12", "3"}, 'Y', "2"}));
        EXPECT_EQ(screen_once_it_is(typist.tmux(), whole), whole);
        typist.end_line();
        ASSERT_EQ(typist.tmux().wait_for_exit(15s), 0);
        EXPECT_EQ(test::file_contents(dir.file("state.json")), reference);
        typist.expect_terminal_restored();
    }
}

TEST(DialogueInTerminal, BackspaceTakesBackTheLastCharacterOnScreenAndInTheAnswer) {
    test::TempDir dir;
    const std::vector<std::string> run = {"--display=none", "--seed=6", "--frames=100"};
    std::vector<std::string> args = run;
    args.push_back("--dump-state=" + dir.file("state.json"));
    Typist typist(args);
    ASSERT_TRUE(typist.tmux().started());
    // The terminal's Backspace (DEL) and Ctrl+H both edit; a Backspace with
    // nothing typed leaves the prompt alone.
    ASSERT_TRUE(typist.answer_numbers({{
        {"55", "BSpace", "7"},                    // step 57
        {"BSpace", "9", "C-h", "5"},              // width 5
        {"4", "BSpace", "BSpace", "BSpace", "6"}, // height 6
        {},                                       // sections: the default
        {"15", "BSpace", "2"},                    // 12 slugs
    }}));
    ASSERT_TRUE(typist.answer_traces({"Enter"}));
    ASSERT_TRUE(typist.type_mode({"3", "BSpace", "2"}));
    const std::string whole = screen_text(dialogue_lines({{"57", "5", "6", "", "12"}, 'N', "2"}));
    EXPECT_EQ(screen_once_it_is(typist.tmux(), whole), whole);
    typist.end_line();
    ASSERT_EQ(typist.tmux().wait_for_exit(15s), 0);

    const std::string state = test::file_contents(dir.file("state.json"));
    const auto json = test_json::parse(state);
    ASSERT_TRUE(json) << state;
    EXPECT_EQ((*json)["mode"].integer(), 0x10);
    EXPECT_EQ((*json)["slugs"].array.size(), 12u);
    EXPECT_EQ(state, piped_state(run, "57\n5\n6\n\n12\n\n2\n"));
    typist.expect_terminal_restored();
}

TEST(DialogueInTerminal, TheTracesQuestionTakesOnlyYNAndEnterAndEchoesInUpperCase) {
    // Keys the question drops without a trace: cursor and function keys (0
    // and a scan code that is no Y, N or CR), Ctrl+2 (0 and scan code 3, no
    // break), Esc, Tab, blank, other letters and digits.
    const Keys dropped = {"Up",  "Down", "Left",  "Right", "F1", "Home", "End", "PageDown",
                          "C-@", "Tab",  "Space", "a",     "q",  "x",    "1"};
    struct Case {
        const char* name;
        Keys keys;
        char echo;
    };
    // Shift+F6 is 0 and scan code 59h, "Y"; Alt+F7 is 0 and 6Eh, "n", which
    // upper-cases to "N": each byte of a two-byte key is tested.
    const Case cases[] = {
        {"y", {"y"}, 'Y'},         {"Y", {"Y"}, 'Y'},           {"n", {"n"}, 'N'},
        {"Enter", {"Enter"}, 'N'}, {"Shift+F6", {"S-F6"}, 'Y'}, {"Alt+F7", {"M-F7"}, 'N'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Typist typist({"--display=none", "--seed=1", "--frames=10"});
        auto& tmux = typist.tmux();
        ASSERT_TRUE(tmux.started());
        ASSERT_TRUE(typist.answer_numbers({}));
        ASSERT_TRUE(typist.answer_traces(dropped));
        typist.type({"Escape"});
        // Esc and a key typed within the escape pause are one sequence: Esc
        // then Enter would be Alt+Enter, the host's.
        std::this_thread::sleep_for(100ms);
        typist.type(c.keys);
        // One echo, then the empty line and the menu: a key taken earlier
        // would have echoed instead, and the keys after it would show in the
        // mode answer.
        const std::string whole = screen_text(dialogue_lines({{}, c.echo, ""}));
        EXPECT_EQ(screen_once_it_is(tmux, whole), whole);
        typist.end_line();
        EXPECT_EQ(tmux.wait_for_exit(15s), 0);
        typist.expect_terminal_restored();
    }
}

TEST(DialogueInTerminal, CtrlCEndsWithExitCode255AndGivesTheTerminalBack) {
    enum class Where { Prompt, Traces, Demo };
    struct Case {
        const char* name;
        Where where;
        Lines left_on_screen;
        Lines after_break; // the break echoed as "^C" where the cursor was, then a line end
    };
    Lines at_prompt = BANNER;
    at_prompt.push_back(NUMBER_PROMPTS[0] + "12");
    Lines at_traces = BANNER;
    at_traces.insert(at_traces.end(), NUMBER_PROMPTS.begin(), NUMBER_PROMPTS.end());
    at_traces.push_back(TRACES_PROMPT);
    const auto echoed = [](Lines lines, bool on_a_line_of_its_own) {
        if (on_a_line_of_its_own)
            lines.push_back("^C");
        else
            lines.back() += "^C";
        return lines;
    };
    const Case cases[] = {
        {"at a prompt, with an answer half typed", Where::Prompt, at_prompt,
         echoed(at_prompt, false)},
        {"at the traces question", Where::Traces, at_traces, echoed(at_traces, false)},
        // The demo never returns to text mode: the dialogue stays.
        {"during the demo", Where::Demo, dialogue_lines({}), echoed(dialogue_lines({}), true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        Typist typist({"--display=none", "--seed=4", "--dump-state=" + dir.file("state.json")});
        auto& tmux = typist.tmux();
        ASSERT_TRUE(tmux.started());
        switch (c.where) {
        case Where::Prompt:
            ASSERT_TRUE(typist.wait_for(NUMBER_PROMPTS[0]));
            typist.type({"12"});
            break;
        case Where::Traces:
            ASSERT_TRUE(typist.answer_numbers({}));
            ASSERT_TRUE(typist.wait_for(TRACES_PROMPT));
            break;
        case Where::Demo:
            ASSERT_TRUE(typist.answer_defaults());
            ASSERT_TRUE(typist.still_running()) << "the demo ended without a key";
            break;
        }
        const std::string before_break = screen_text(c.left_on_screen);
        ASSERT_EQ(screen_once_it_is(tmux, before_break), before_break);

        tmux.keys({"C-c"});
        EXPECT_EQ(tmux.wait_for_exit(30s), 255);
        // Nothing but the echo of the break was written after it.
        EXPECT_EQ(tmux.screen(), screen_text(c.after_break));
        typist.expect_terminal_restored();
        EXPECT_TRUE(test::file_contents(dir.file("state.json")).empty())
            << "a break writes no files";
    }
}

TEST(DialogueInTerminal, AKeyEndsTheDemoWithExitCode0AndGivesTheTerminalBack) {
    // A character, a key without one (0 and its scan code) and Esc alone,
    // which is known as a key only once nothing has followed it for a moment.
    for (const char* key : {"q", "Left", "Escape"}) {
        SCOPED_TRACE(key);
        test::TempDir dir;
        Typist typist({"--display=none", "--seed=9", "--dump-state=" + dir.file("state.json")});
        auto& tmux = typist.tmux();
        ASSERT_TRUE(tmux.started());
        ASSERT_TRUE(typist.answer_defaults());
        ASSERT_TRUE(typist.still_running()) << "the demo ended without a key";

        tmux.keys({key});
        EXPECT_EQ(tmux.wait_for_exit(30s), 0);
        EXPECT_EQ(screen_once_it_is(tmux, ""), "");
        typist.expect_terminal_restored();
        const std::string state = test::file_contents(dir.file("state.json"));
        const auto json = test_json::parse(state);
        ASSERT_TRUE(json) << state;
        EXPECT_GT((*json)["frames"].integer(), 0);
    }
}

} // namespace
