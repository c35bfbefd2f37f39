// Hostile input at the dialogue, through the built program: the end of input
// at every point, lines longer than a line holds, control characters, NUL
// bytes, invalid UTF-8, a flood of random bytes from a pipe; escape sequences
// cut short and odd bytes typed in a real terminal. The program must end
// normally, in bounded time, with the answers the dialogue rules give for
// what it could read. The number of slugs answer shows what an answer came to.
#include "e2e/process_fixture.h"
#include "e2e/tmux_fixture.h"
#include "support/json_reader.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

struct EndState {
    int mode = -1;
    int slugs = -1;
    long long frames = -1;
};

std::optional<EndState> read_end_state(const std::string& path) {
    const auto json = test_json::parse(test::file_contents(path));
    if (!json || !json->has("mode") || !json->has("slugs")) return std::nullopt;
    return EndState{static_cast<int>((*json)["mode"].integer()),
                    static_cast<int>((*json)["slugs"].array.size()), (*json)["frames"].integer()};
}

// Runs the program headless on `input` (the end of input ends the demo).
struct Outcome {
    e2e::Finished run;
    std::optional<EndState> state;
};

Outcome run_headless(const std::string& input, std::vector<std::string> extra = {}) {
    test::TempDir dir;
    std::vector<std::string> args{"--display=none", "--seed=3",
                                  "--dump-state=" + dir.file("state.json")};
    args.insert(args.end(), extra.begin(), extra.end());
    Outcome o{e2e::run_vgapan(args, input, 30s), std::nullopt};
    o.state = read_end_state(dir.file("state.json"));
    return o;
}

TEST(HardeningInput, TheEndOfInputAtEveryPointGoesOnWithWhatWasRead) {
    // Slugs "12" and mode "2" show how far the input got: a slugs answer cut
    // to "1" gives 1 slug, an empty one the default 6; a mode answer cut off
    // gives mode 0Dh. The traces key is one byte, with no Enter after it.
    const std::string full = "3\n7\n6\n10\n12\ny2\n";
    const std::size_t slugs_from = full.find("12");
    const std::size_t mode_at = full.find("y2") + 1;
    for (std::size_t cut = 0; cut <= full.size(); ++cut) {
        SCOPED_TRACE("input cut after " + std::to_string(cut) + " bytes");
        const Outcome o = run_headless(full.substr(0, cut));
        ASSERT_FALSE(o.run.timed_out);
        EXPECT_EQ(o.run.exit_code, 0) << o.run.err;
        ASSERT_TRUE(o.state) << o.run.err;
        const int slugs = cut <= slugs_from ? 6 : cut == slugs_from + 1 ? 1 : 12;
        EXPECT_EQ(o.state->slugs, slugs);
        EXPECT_EQ(o.state->mode, cut > mode_at ? 0x10 : 0x0D);
        EXPECT_EQ(o.state->frames, 0) << "the end of input is the key that ends the demo";
        // Every question was still asked, and the traces echo is there.
        EXPECT_NE(o.run.out.find("Which mode (1-2 only) [1]: "), std::string::npos);
        EXPECT_NE(o.run.out.find(cut > full.find('y') ? "[n]: Y\n" : "[n]: N\n"),
                  std::string::npos);
    }
}

TEST(HardeningInput, OddBytesInAnAnswerAreTakenAsTheLineRulesSay) {
    struct Case {
        const char* what;
        std::string answer; // the slugs answer, before its line end
        int slugs;
    };
    const std::string blanks125(125, ' ');
    const std::vector<Case> cases = {
        {"125 blanks and a digit fill 126 places", blanks125 + "5", 5},
        {"a digit beyond 126 places is refused", blanks125 + " 5", 0},
        {"a very long line keeps its first 126 characters", "4" + std::string(5000, ' '), 0},
        {"control characters are refused", std::string("\x01\x02\t\x1b\x07\x1f", 6) + "4", 4},
        {"NUL and the byte after it are one extended key",
         std::string("\0"
                     "9"
                     "3",
                     3),
         3},
        {"a NUL pair with the line end as its scan code", std::string("7\0\n", 3), 7},
        {"invalid UTF-8 is kept and does not convert",
         "\xff\xfe"
         "5",
         0},
        {"a cut UTF-8 sequence",
         "\xe2\x82"
         "5",
         0},
        {"backspace and delete edit the line",
         "19\x08\x7f"
         "8",
         8},
        {"backspace at the start does nothing",
         "\x08\x08\x7f"
         "2",
         2},
        {"a carriage return ends the line, the LF after it is not a line of its own", "9\r", 9},
        {"a Ctrl+Z is just another refused key",
         "\x1a"
         "11",
         11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome o = run_headless("\n\n\n\n" + c.answer + "\nn1\n");
        ASSERT_FALSE(o.run.timed_out);
        EXPECT_EQ(o.run.exit_code, 0) << o.run.err;
        ASSERT_TRUE(o.state);
        EXPECT_EQ(o.state->slugs, c.slugs);
        EXPECT_EQ(o.state->mode, 0x0D);
    }
}

// The dump's frames are the key tests that found no key: with --frames=N
// exactly N, whether the input stays open or ends after the answers (the end
// of input is no key while a limit is set), and 0 with a key typed ahead.
TEST(HardeningInput, TheDumpsFramesAreTheKeyTestsThatFoundNoKey) {
    struct Case {
        const char* frames;
        std::string after_answers;
        long long expected;
    };
    const Case cases[] = {{"0", "", 0}, {"1", "", 1}, {"250", "", 250}, {"250", "k", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.frames) + " " + c.after_answers);
        const Outcome o =
            run_headless("\n\n\n\n\nn1\n" + c.after_answers, {std::string("--frames=") + c.frames});
        EXPECT_EQ(o.run.exit_code, 0) << o.run.err;
        ASSERT_TRUE(o.state);
        EXPECT_EQ(o.state->frames, c.expected);
    }
}

TEST(HardeningInput, AFloodOfRandomBytesEndsNormallyAndPromptly) {
    // A megabyte of random bytes without Ctrl+C: the dialogue takes what it
    // takes, the demo ends on the next key, the rest is never read. With a
    // frame limit too, since keys are waiting.
    std::mt19937 random(20240601);
    for (const bool limit : {false, true}) {
        std::string noise(1 << 20, '\0');
        for (char& c : noise) {
            do {
                c = static_cast<char>(random());
            } while (c == '\x03');
        }
        std::vector<std::string> extra;
        if (limit) extra.push_back("--frames=1000000");
        const Outcome o = run_headless(noise, extra);
        ASSERT_FALSE(o.run.timed_out);
        EXPECT_EQ(o.run.signal, 0);
        EXPECT_EQ(o.run.exit_code, 0) << o.run.err;
        ASSERT_TRUE(o.state);
        EXPECT_EQ(o.state->frames, 0);
        EXPECT_LE(o.state->slugs, 20);
    }
    // One line of 100,000 digits and nothing else: the first answer keeps 126
    // of them (too big: step 0); the other questions meet the end of input.
    const Outcome o = run_headless(std::string(100000, '9'));
    EXPECT_EQ(o.run.exit_code, 0) << o.run.err;
    ASSERT_TRUE(o.state);
    EXPECT_EQ(o.state->slugs, 6);
}

// --- In a real terminal -------------------------------------------------------------

class TerminalInput : public ::testing::Test {
protected:
    test::TempDir dir;
    std::unique_ptr<e2e::TmuxSession> tmux;

    void SetUp() override {
        tmux = std::make_unique<e2e::TmuxSession>(std::vector<std::string>{
            "--display=none", "--seed=5", "--dump-state=" + dir.file("state.json")});
        ASSERT_TRUE(tmux->started());
        ASSERT_TRUE(tmux->wait_for_screen("Enter step rate", 30s));
    }

    // Raw bytes into the terminal, as a terminal would send them.
    void bytes(const std::vector<std::uint8_t>& raw) {
        std::vector<std::string> args{"-H"};
        for (const std::uint8_t b : raw) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02x", b);
            args.emplace_back(hex);
        }
        tmux->keys(args);
    }
    void enter() { tmux->keys({"Enter"}); }

    // Answers up to the slugs question with Enter.
    void to_the_slugs_question() {
        for (int i = 0; i < 4; ++i) enter();
        ASSERT_TRUE(tmux->wait_for_screen("Enter # of slugs", 20s));
    }

    // Traces and mode with Enter; the demo then runs until a key.
    EndState finish() {
        enter();
        EXPECT_TRUE(tmux->wait_for_screen("Which mode", 20s));
        enter();
        std::this_thread::sleep_for(300ms);
        tmux->text("q");
        const auto code = tmux->wait_for_exit(30s);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(tmux->settings_after(), tmux->settings_before());
        const auto state = read_end_state(dir.file("state.json"));
        EXPECT_TRUE(state);
        return state.value_or(EndState{});
    }
};

TEST_F(TerminalInput, AnEscapeSequenceCutShortIsTheEscKeyAndTheBytesAfterIt) {
    // "ESC [" then Enter: not a key sequence; ESC is refused, "[" is kept, so
    // the answer does not convert.
    to_the_slugs_question();
    bytes({0x1b, 0x5b, 0x0d});
    EXPECT_EQ(finish().slugs, 0);
}

TEST_F(TerminalInput, AnEscAloneThenDigitsAfterAPause) {
    to_the_slugs_question();
    bytes({0x1b});
    std::this_thread::sleep_for(200ms); // longer than a key sequence may pause
    tmux->text("4");
    enter();
    EXPECT_EQ(finish().slugs, 4);
}

TEST_F(TerminalInput, KeysWithoutCharacterCodesAndInvalidUtf8) {
    // Arrows, a function key and an unknown sequence inside the answer are
    // dropped whole; the digits around them stay.
    to_the_slugs_question();
    tmux->text("1");
    tmux->keys({"Left", "F5"});
    bytes({0x1b, 0x5b, 0x39, 0x39, 0x7a}); // ESC [ 9 9 z: no such key
    tmux->text("3");
    enter();
    EXPECT_EQ(finish().slugs, 13);
}

TEST_F(TerminalInput, InvalidUtf8AndControlBytesTyped) {
    to_the_slugs_question();
    bytes({0xff, 0xc3, 0x01, 0x02});
    enter();
    EXPECT_EQ(finish().slugs, 0) << "the bytes from 128 up are characters, which do not convert";
}

} // namespace
