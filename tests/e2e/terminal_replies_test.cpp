// The terminal display asks the terminal what it can show; here the test is
// that terminal and answers late, a byte at a time, hugely, in 8-bit form or
// with garbage. No answer is a key: each run shows its 300 frames, ends with
// 0 and gives the terminal back with its line editing.
#include "e2e/pty_run.h"
#include "support/json_reader.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using namespace std::chrono_literals;
using Clock = e2e::PtyRun::Clock;

// What kitty answers.
const std::string KITTY_ANSWERS =
    "\x1b_Gi=31;OK\x1b\\\x1b[6;20;10t\x1b[4;800;1000t\x1bP>|kitty(0.26.5)\x1b\\\x1b[?62;c";
// xterm as a VT340.
const std::string XTERM_ANSWERS = "\x1b[6;16;8t\x1b[4;640;800t\x1b[?63;1;2;4;6;9;15;16;22;28;29c";

struct Answer {
    std::chrono::milliseconds after; // from the moment the questions came
    std::string bytes;
    std::chrono::milliseconds between_bytes{0}; // 0: in one write
};

struct ReplyCase {
    const char* name;
    std::vector<Answer> answers;
};

void PrintTo(const ReplyCase& c, std::ostream* os) {
    *os << c.name;
}

std::string repeated(const std::string& s, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += s;
    return out;
}

std::vector<ReplyCase> reply_cases() {
    return {
        {"NoAnswer", {}},
        // Over an SSH link with a long round trip.
        {"KittyHalfASecondLate", {{500ms, KITTY_ANSWERS}}},
        // Split after an ESC and inside a report, the pieces well apart.
        {"XtermLateAndSplit",
         {{800ms, XTERM_ANSWERS.substr(0, 1)},
          {1000ms, XTERM_ANSWERS.substr(1, 14)},
          {1300ms, XTERM_ANSWERS.substr(15)}}},
        {"AByteEvery40ms", {{0ms, KITTY_ANSWERS, 40ms}}},
        {"ReportOf40KB", {{0ms, "\x1b[" + repeated("9;", 20000) + "t\x1b[?62;c"}}},
        {"ReportOf200Bytes", {{0ms, "\x1b[" + repeated("1;", 100) + "t\x1b[?62;4c"}}},
        {"UnterminatedApcAnd5000Bytes", {{0ms, "\x1b_Gi=31;" + std::string(5000, 'A')}}},
        // Every kind of string, in its 7-bit and 8-bit forms, late.
        {"EveryStringBothForms",
         {{400ms, "\x9fGi=31;OK\x9c\x9b"
                  "6;20;10t\x90"
                  "1$r0m\x9c\x9d"
                  "11;rgb:0000/0000/0000\x07\x1b]10;rgb:ffff/ffff/ffff\x1b\\"
                  "\x1bP>|xterm(1)\x1b\\\x1b^pm\x1b\\\x1bXsos\x1b\\\x98sos\x9c\x9epm\x9c"},
          {700ms, "\x9b?62;4c"}}},
    };
}

class TerminalReplies : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(TerminalReplies, NoAnswerIsAKey) {
    test::TempDir dir;
    e2e::PtyRun run({"--display=terminal", "--terminal-graphics=auto", "--seed=1", "--frames=300",
                     "--dump-state=" + dir.file("state.json")},
                    100, 40);
    ASSERT_TRUE(run.drain_until("Enter step rate", 20s));
    run.type("\r\r\r\r\r\r1");
    run.press("\r");
    ASSERT_TRUE(run.drain_until("\x1b[c", 20s)) << "the terminal was not asked";
    const auto asked = Clock::now();
    for (const Answer& a : GetParam().answers) {
        run.drain(std::max(
            0ms, std::chrono::ceil<std::chrono::milliseconds>(asked + a.after - Clock::now())));
        if (a.between_bytes == 0ms) {
            ASSERT_TRUE(run.send(a.bytes, 10s));
            continue;
        }
        for (const char c : a.bytes) {
            ASSERT_TRUE(run.send(std::string_view(&c, 1), 10s));
            run.drain(a.between_bytes);
        }
    }
    // 300 frames of mode 0Dh at 70 Hz take 4.3 s; asking takes 2 s at most.
    const auto code = run.wait(20s, true);
    ASSERT_TRUE(code) << "still running 20 s after the questions";
    EXPECT_EQ(*code, 0);
    EXPECT_TRUE(run.canonical()) << "the terminal was left raw";
    const auto state = test_json::parse(test::file_contents(dir.file("state.json")));
    ASSERT_TRUE(state && state->has("frames"));
    EXPECT_EQ((*state)["frames"].integer(), 300) << "an answer ended the demo as a key";
}

INSTANTIATE_TEST_SUITE_P(Answers, TerminalReplies, ::testing::ValuesIn(reply_cases()),
                         [](const auto& test) { return std::string(test.param.name); });

} // namespace
