/*
 * Checks how pc::Console reads lines and keys, writes, echoes, and turns breaks and failed input
 * or output into the end of the program. Keystrokes go from a scripted source through a real
 * Keyboard into the Console, and what it prints collects in a captured output, so both ends can be
 * compared exactly. The program's end arrives as a thrown pc::ProgramExit, which exit_code_of
 * turns into a number. A requested break is state outside the console, so it must be used up or
 * cleared before the next test. The last tests cover the code address in runtime error messages.
 */
#include "pc/console.h"
#include "pc/keyboard.h"
#include "pc/program_exit.h"
#include "scripted_key_source.h"
#include "support/test_machine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace {

// A console over scripted keys and captured output, as the machine wires it.
struct ConsoleFixture : ::testing::Test {
    test::ScriptedKeySource keys;
    test::CapturedOutput output;
    pc::Keyboard keyboard;
    // Members are initialised in the order they are declared, so the output and keyboard must stay
    // above the console built from them.
    pc::Console console{output, keyboard};

    ConsoleFixture() { keyboard.add_source(keys); }
    // A break request outlives the fixture. One left pending by a test would end the next test at
    // its first write or read.
    ~ConsoleFixture() override { pc::clear_break(); }

    // A default argument is evaluated where the call is written, so here() yields the caller's
    // line and not this one.
    static constexpr pc::SourceSite here(pc::SourceSite at = pc::SourceSite::current()) {
        return at;
    }
};

// The exit code the program ends with, or -1 when it does not end.
int exit_code_of(const std::function<void()>& action) {
    try {
        action();
    } catch (const pc::ProgramExit& exit) {
        return exit.code;
    }
    return -1;
}

// The number is not padded here, while the program's own message pads to three digits, so the two
// agree only for numbers of at least three digits.
std::string expected_message(int number, const pc::SourceSite& at) {
    const pc::CodeAddress address = pc::code_address(at);
    char text[64];
    std::snprintf(text, sizeof text, "Runtime error %d at %04X:%04X.\n", number,
                  static_cast<unsigned>(address.segment), static_cast<unsigned>(address.offset));
    return text;
}

TEST_F(ConsoleFixture, WriteGoesToTheOutput) {
    console.write("Enter step rate", here());
    console.write("\n", here());
    EXPECT_EQ(output.text, "Enter step rate\n");
}

TEST_F(ConsoleFixture, LineWithoutEchoWritesNothing) {
    // The first read has to stop at its carriage return and leave 34 for the second.
    keys.type("12\r34\r");
    EXPECT_EQ(console.read_line(here()), "12");
    EXPECT_EQ(console.read_line(here()), "34");
    EXPECT_EQ(output.text, "");
}

TEST_F(ConsoleFixture, BackspaceAndDeleteEditTheLine) {
    console.set_echo(true);
    keys.type("ab\bc");
    keys.type("\x7f\x7f\x7f"); // one more than there is to delete
    keys.type("xy\r");
    EXPECT_EQ(console.read_line(here()), "xy");
    // Each erased character is echoed as backspace, space, backspace. The \b removes b, the first
    // two deletes remove c and a, and the third finds an empty line and echoes nothing.
    EXPECT_EQ(output.text, "ab\b \bc\b \b\b \bxy\n");
}

TEST_F(ConsoleFixture, EditingWithoutEchoKeepsTheSameLine) {
    // The backspace takes away the blank, so 5 and 0 end up side by side although no echo shows
    // the edit.
    keys.type("5 \b0\r");
    EXPECT_EQ(console.read_line(here()), "50");
    EXPECT_EQ(output.text, "");
}

TEST_F(ConsoleFixture, LineHoldsAtMost126CharactersAndRefusesTheRest) {
    console.set_echo(true);
    keys.type(std::string(130, 'x'));
    keys.type("\by\r");
    const std::string line = console.read_line(here());
    EXPECT_EQ(line, std::string(125, 'x') + "y");
    // The first 126 x are taken and echoed, and the last four are dropped without an echo. The
    // backspace then removes the 126th, which makes room for y.
    EXPECT_EQ(output.text, std::string(126, 'x') + "\b \by\n");
}

TEST_F(ConsoleFixture, ExtendedAndControlKeysAreIgnoredInALine) {
    console.set_echo(true);
    keys.type("1");
    // An extended key reaches the console as two bytes, zero and scan code. Both must be skipped
    // together, or 0x4B would be typed as the letter K.
    keys.extended(0x4B); // left arrow
    keys.extended(0x03); // Ctrl+2: scan code 3 is no break
    keys.type("\t\x1b\n2");
    keys.keys.push_back({0xE9, 0x12}); // a character above 127 is typed like any other
    keys.type("\r");
    EXPECT_EQ(console.read_line(here()), "12\xE9");
    EXPECT_EQ(output.text, "12\xE9\n");
}

// No carriage return is typed here. The end of input stands in for it, and a further read gives an
// empty line instead of an error or an endless wait.
TEST_F(ConsoleFixture, EndOfInputEndsTheLineWithWhatItHas) {
    keys.type("ab");
    EXPECT_EQ(console.read_line(here()), "ab");
    EXPECT_EQ(console.read_line(here()), "");
}

TEST_F(ConsoleFixture, EndOfInputAfterAnExtendedKeyEndsTheLine) {
    keys.type("7");
    keys.keys.push_back({0, 0x48});
    EXPECT_EQ(console.read_line(here()), "7");
}

TEST_F(ConsoleFixture, ReadKeyGivesBytesWithoutEchoAndEnterAtTheEnd) {
    console.set_echo(true);
    // The 0x03 here is a scan code behind a zero byte, so it must come back as data. The same
    // value as a character code would be a break. Once the keys are used up, every read tested
    // answers 13, as if Enter were pressed.
    keys.type("y").extended(0x50).extended(0x03);
    EXPECT_EQ(console.read_key(here()), 'y');
    EXPECT_EQ(console.read_key(here()), 0);
    EXPECT_EQ(console.read_key(here()), 0x50);
    EXPECT_EQ(console.read_key(here()), 0);
    EXPECT_EQ(console.read_key(here()), 0x03);
    EXPECT_EQ(console.read_key(here()), 13);
    EXPECT_EQ(console.read_key(here()), 13);
    EXPECT_EQ(output.text, "");
}

TEST_F(ConsoleFixture, CtrlCAsAKeyEndsTheProgramWith255) {
    keys.type("\x03");
    EXPECT_EQ(exit_code_of([&] { console.read_key(here()); }), pc::EXIT_BREAK);

    EXPECT_EQ(output.text, "") << "nothing echoed where keys are not";

    // Where they are, the break is echoed as DOS does, and what the shell
    // writes next starts on a line of its own.
    keys.type("ab\x03"
              "cd\r");
    // The literal above is in two pieces because a hex escape swallows all hex digits after it,
    // and c and d are hex digits.
    console.set_echo(true);
    EXPECT_EQ(exit_code_of([&] { console.read_line(here()); }), pc::EXIT_BREAK);
    EXPECT_EQ(output.text, "ab^C\n");
}

TEST_F(ConsoleFixture, OnlyATypedBreakIsEchoed) {
    console.set_echo(true);
    pc::request_typed_break(); // Ctrl+C at the terminal
    EXPECT_EQ(exit_code_of([&] { console.read_key(here()); }), pc::EXIT_BREAK);
    EXPECT_EQ(output.text, "^C\n");
    pc::request_break(); // SIGTERM
    // The text is dropped because the pending break is seen before anything is written. This kind
    // of break adds no second ^C even though echo is on.
    EXPECT_EQ(exit_code_of([&] { console.write("lost", here()); }), pc::EXIT_BREAK);
    EXPECT_EQ(output.text, "^C\n");
    // An echo that cannot be written leaves the break as it is.
    output.fail_writes = true;
    pc::request_typed_break();
    // The failed echo must not replace the break's exit code with that of a write error.
    EXPECT_EQ(exit_code_of([&] { console.read_key(here()); }), pc::EXIT_BREAK);
}

TEST_F(ConsoleFixture, PendingBreakEndsTheProgramAtTheNextWriteOrKeyRead) {
    pc::request_break();
    EXPECT_EQ(exit_code_of([&] { console.write("lost", here()); }), pc::EXIT_BREAK);
    EXPECT_EQ(output.text, "");
    EXPECT_FALSE(pc::break_requested()) << "the break is acted on once";

    keys.type("k");
    pc::request_break();
    EXPECT_EQ(exit_code_of([&] { console.read_key(here()); }), pc::EXIT_BREAK);
    pc::request_break();
    EXPECT_EQ(exit_code_of([&] { console.read_line(here()); }), pc::EXIT_BREAK);
    // All the breaks above were acted on before a key was taken, so k is still the next one read.
    EXPECT_EQ(console.read_key(here()), 'k') << "the key stays in the buffer";
}

TEST_F(ConsoleFixture, BreakWhileWaitingForAKeyEndsTheProgram) {
    // This source never has a key and never ends, so the break raised during the wait is the only
    // way out of the read.
    struct BreakingSource final : pc::KeySource {
        void poll(std::deque<pc::Keystroke>&, std::size_t) override {}
        void wait(int) override { pc::request_break(); }
        bool ended() const override { return false; }
    } breaking;
    pc::Keyboard own_keyboard;
    own_keyboard.add_source(breaking);
    pc::Console waiting(output, own_keyboard);
    EXPECT_EQ(exit_code_of([&] { waiting.read_key(here()); }), pc::EXIT_BREAK);
}

TEST_F(ConsoleFixture, FailedWriteEndsWithRuntimeError101OnStandardError) {
    output.fail_writes = true;
    // The site is taken once and used for both the write and the expected text. Calling here() in
    // each place would give two different lines and so two different offsets.
    const pc::SourceSite site = here();
    ::testing::internal::CaptureStderr();
    const int code = exit_code_of([&] { console.write("Enter", site); });
    const std::string err = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(code, pc::RUNTIME_ERROR_WRITE);
    EXPECT_EQ(err, expected_message(101, site));
    // The length is 14 for the words, 3 for the number, 4 for " at ", 9 for the address and 2 for
    // the full stop and newline. It is asserted because substr throws when its start lies past the
    // end.
    ASSERT_EQ(err.size(), 32U) << err;
    EXPECT_EQ(err.substr(0, 21), "Runtime error 101 at ");
    EXPECT_EQ(err.substr(25, 1), ":");
    EXPECT_EQ(output.text, "");
}

// A terminal that hangs up fails the write and asks for the break at once:
// the break it is, with nothing on standard error.
TEST_F(ConsoleFixture, AWriteThatFailsWithABreakPendingIsTheBreak) {
    struct HungUp final : pc::ConsoleOutput {
        bool write(std::string_view) override {
            // The break is raised inside the write, so a check made before writing cannot see it.
            // The console has to look again after the failure, before it reports error 101.
            pc::request_break();
            return false;
        }
        bool clear_screen() override { return false; }
    } gone;
    pc::Console on_gone(gone, keyboard);
    ::testing::internal::CaptureStderr();
    const int code = exit_code_of([&] { on_gone.write("Enter", here()); });
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(code, pc::EXIT_BREAK);
    EXPECT_FALSE(pc::break_requested());
}

TEST_F(ConsoleFixture, MessageOfAFailedWriteDoesNotTryTheConsoleAgain) {
    struct FailsOnce final : pc::ConsoleOutput {
        std::string text;
        int writes = 0;
        bool write(std::string_view s) override {
            // Only the first call fails. Any later write would succeed and leave text behind, so
            // an empty text shows that the message went straight to standard error.
            if (writes++ == 0) return false;
            text.append(s);
            return true;
        }
        bool clear_screen() override { return true; }
    } flaky;
    pc::Console own(flaky, keyboard);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(exit_code_of([&] { own.write("x", here()); }), pc::RUNTIME_ERROR_WRITE);
    EXPECT_NE(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(flaky.text, "");
}

TEST_F(ConsoleFixture, FailedEchoIsAFailedWrite) {
    console.set_echo(true);
    keys.type("1\r");
    output.fail_writes = true;
    ::testing::internal::CaptureStderr();
    // The echo of 1 is the first write, so the read ends there and the line is never returned.
    EXPECT_EQ(exit_code_of([&] { console.read_line(here()); }), pc::RUNTIME_ERROR_WRITE);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Runtime error 101 at "),
              std::string::npos);
}

TEST_F(ConsoleFixture, ReadFailureReportsOnTheConsoleWhenItCan) {
    const pc::SourceSite site = here();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(exit_code_of([&] { console.fail(pc::RUNTIME_ERROR_READ, site); }),
              pc::RUNTIME_ERROR_READ);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(output.text, expected_message(100, site));

    output.text.clear();
    output.fail_writes = true;
    ::testing::internal::CaptureStderr();
    // With the console unable to write, the message moves to standard error, but the exit code
    // stays that of the read failure.
    EXPECT_EQ(exit_code_of([&] { console.fail(pc::RUNTIME_ERROR_READ, site); }),
              pc::RUNTIME_ERROR_READ);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), expected_message(100, site));
}

TEST_F(ConsoleFixture, InputEndingInAReadErrorIsRuntimeError100AtTheReadingLine) {
    keys.type("12");
    // The source reports the failure only once its keys are drained. The 12 is therefore read
    // first and then lost, unlike at a plain end of input, where it would be returned as the line.
    keys.fails = true;
    const pc::SourceSite line_site = here();
    EXPECT_EQ(exit_code_of([&] { console.read_line(line_site); }), pc::RUNTIME_ERROR_READ);
    EXPECT_EQ(output.text, expected_message(100, line_site));

    output.text.clear();
    const pc::SourceSite key_site = here();
    EXPECT_EQ(exit_code_of([&] { console.read_key(key_site); }), pc::RUNTIME_ERROR_READ);
    EXPECT_EQ(output.text, expected_message(100, key_site));
}

TEST_F(ConsoleFixture, ClearScreenReportsTheOutputsStatus) {
    EXPECT_TRUE(console.clear_screen());
    output.fail_writes = true;
    EXPECT_FALSE(console.clear_screen());
    // The failed call is counted too, which shows that the console passed it on to the output.
    EXPECT_EQ(output.clears, 2);
}

TEST(CodeAddress, NamesTheFileByItsBaseNameAndTheLine) {
    const auto site = [](pc::SourceSite at = pc::SourceSite::current()) { return at; };
    // These two calls must stay on adjacent source lines with nothing between them, because the
    // offsets are expected to differ by exactly one.
    const pc::SourceSite first = site();
    const pc::SourceSite second = site();
    const pc::SourceSite first_again = first;

    const pc::CodeAddress a = pc::code_address(first);
    const pc::CodeAddress b = pc::code_address(second);
    EXPECT_EQ(a.segment, pc::code_address(first_again).segment);
    EXPECT_EQ(a.offset, pc::code_address(first_again).offset);
    EXPECT_EQ(a.segment, b.segment);
    EXPECT_EQ(a.offset, static_cast<std::uint16_t>(first.line()));
    EXPECT_EQ(b.offset, a.offset + 1);
    // FNV-1a of "console_test.cpp" folded to 16 bits: the same on every
    // checkout, whatever directory the file sits in.
    EXPECT_EQ(a.segment, 0x434C);
    EXPECT_EQ(
        pc::runtime_error_message(101, first), "Runtime error 101 at 434C:" + [&] {
            char hex[8];
            std::snprintf(hex, sizeof hex, "%04X", first.line());
            return std::string(hex);
        }() + ".\n");
}

TEST(CodeAddress, SiteIsTheCallersLine) {
    // The next statement subtracts one from its own line to get this one, so nothing may be put
    // between them.
    const pc::SourceSite at = pc::SourceSite::current();
    const auto expected_line = __LINE__ - 1;
    EXPECT_EQ(at.line(), static_cast<std::uint_least32_t>(expected_line));
    EXPECT_NE(std::string(at.file_name()).find("console_test.cpp"), std::string::npos);
}

TEST(CodeAddress, ErrorNumbersHaveThreeDigits) {
    const pc::SourceSite at = pc::SourceSite::current();
    EXPECT_EQ(pc::runtime_error_message(5, at).substr(0, 17), "Runtime error 005");
    EXPECT_EQ(pc::runtime_error_message(100, at).substr(0, 21), "Runtime error 100 at ");
}

} // namespace
