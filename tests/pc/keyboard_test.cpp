/*
 * Checks the order in which pc::Keyboard delivers bytes, how it answers key tests, and how it
 * waits for its sources. Keys move from the sources into a buffer of limited size when the
 * keyboard polls, and read_byte takes them out again, blocking while a source is open and has
 * nothing. An empty optional means that the input has ended or a break is pending. The scripted
 * sources record the waits, rooms and counts they are given, so the tests can check both sides.
 */
#include "pc/console.h"
#include "pc/keyboard.h"
#include "scripted_key_source.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::optional<std::uint8_t>>;

// Reading past the last key records an empty optional as the end of input. With a source that
// stays open the same call would block.
Bytes read_bytes(pc::Keyboard& keyboard, int count) {
    Bytes bytes;
    for (int i = 0; i < count; ++i) bytes.push_back(keyboard.read_byte());
    return bytes;
}

TEST(Keyboard, KeysWithoutCharacterCodeArriveAsZeroThenScanCode) {
    test::ScriptedKeySource source;
    source.type("a").extended(0x48).type("b").extended(0x03);
    pc::Keyboard keyboard;
    keyboard.add_source(source);

    EXPECT_FALSE(keyboard.scan_pending());
    EXPECT_EQ(keyboard.read_byte(), 'a');
    EXPECT_EQ(keyboard.read_byte(), 0);
    EXPECT_TRUE(keyboard.scan_pending());
    EXPECT_TRUE(keyboard.key_waiting()); // the scan code is still to be read
    EXPECT_EQ(keyboard.read_byte(), 0x48);
    EXPECT_FALSE(keyboard.scan_pending());
    // The scan code 3 comes through as an ordinary byte, and the empty optional after it shows
    // that nothing is left.
    EXPECT_EQ(read_bytes(keyboard, 4), (Bytes{'b', 0, 0x03, std::nullopt}));
    EXPECT_EQ(keyboard.negative_key_tests(), 0U);
}

TEST(Keyboard, PushedKeysComeBeforeTheSources) {
    test::ScriptedKeySource source;
    source.type("x");
    pc::Keyboard keyboard;
    keyboard.add_source(source);
    // The scan code 0x19 is not delivered, because the key has a character code and so yields a
    // single byte.
    keyboard.push({'p', 0x19});
    EXPECT_EQ(read_bytes(keyboard, 3), (Bytes{'p', 'x', std::nullopt}));
}

TEST(Keyboard, KeyTestCountsTheAnswersThatFoundNoKey) {
    test::ScriptedKeySource source;
    // The source has to stay open, because an ended input would answer the key test with true and
    // nothing would be counted.
    source.closes = false;
    pc::Keyboard keyboard;
    keyboard.add_source(source);

    for (int i = 0; i < 4; ++i) EXPECT_FALSE(keyboard.key_waiting());
    EXPECT_EQ(keyboard.negative_key_tests(), 4U);
    EXPECT_EQ(source.wait_timeouts_ms.size(), 0U) << "the key test must not block";

    source.type("k");
    EXPECT_TRUE(keyboard.key_waiting());
    // A key test leaves the key where it is, so asking twice gives the same answer and the count
    // does not move.
    EXPECT_TRUE(keyboard.key_waiting());
    EXPECT_EQ(keyboard.negative_key_tests(), 4U);
    EXPECT_EQ(keyboard.read_byte(), 'k');
    EXPECT_FALSE(keyboard.key_waiting());
    EXPECT_EQ(keyboard.negative_key_tests(), 5U);
}

TEST(Keyboard, EndOfInputCountsAsAKeyWithoutAFrameLimit) {
    test::ScriptedKeySource source;
    source.closes = false;
    source.type("z");
    pc::Keyboard keyboard;
    keyboard.add_source(source);
    EXPECT_EQ(keyboard.read_byte(), 'z');
    EXPECT_FALSE(keyboard.key_waiting());
    EXPECT_FALSE(keyboard.input_ended());

    source.closes = true;
    // The source is already drained, so closing it ends the input at once. The key test now
    // answers true, which sends a polling program on to a read that returns without blocking.
    EXPECT_TRUE(keyboard.input_ended());
    EXPECT_TRUE(keyboard.key_waiting());
    EXPECT_EQ(keyboard.negative_key_tests(), 1U);
    EXPECT_EQ(keyboard.read_byte(), std::nullopt);
}

TEST(Keyboard, EveryKeyTestTellsTheSourcesHowManyFoundNoKey) {
    test::ScriptedKeySource first, second;
    first.closes = second.closes = false;
    pc::Keyboard keyboard;
    keyboard.add_source(first);
    keyboard.add_source(second);

    for (int i = 0; i < 3; ++i) EXPECT_FALSE(keyboard.key_waiting());
    second.type("s");
    EXPECT_TRUE(keyboard.key_waiting());
    EXPECT_EQ(keyboard.read_byte(), 's');
    EXPECT_FALSE(keyboard.key_waiting());
    // Sources are told the count as it stood before the test. The first three tests report 0, 1
    // and 2, the fourth reports 3 and finds s, and the fifth reports 3 again because the fourth
    // added nothing.
    const std::vector<std::uint64_t> told{0, 1, 2, 3, 3};
    EXPECT_EQ(first.key_tests_reported, told);
    EXPECT_EQ(second.key_tests_reported, told);
    // A key read is not a key test.
    first.type("f");
    EXPECT_EQ(keyboard.read_byte(), 'f');
    EXPECT_EQ(first.key_tests_reported.size(), told.size());
}

// As a PC's: the buffer holds fifteen keys; the rest wait in the source,
// none lost, none read ahead of their turn, whatever the order of sources.
TEST(Keyboard, TheBufferHoldsFifteenKeysAndTheRestWaitAtTheirSource) {
    test::ScriptedKeySource first, second;
    std::string typed;
    for (int i = 0; i < 40; ++i) typed += static_cast<char>('A' + i % 26);
    first.type(typed);
    second.type("xyz");
    pc::Keyboard keyboard;
    keyboard.add_source(first);
    keyboard.add_source(second);

    EXPECT_TRUE(keyboard.key_waiting());
    // One poll moves 15 of the 40 keys and leaves 25 behind.
    EXPECT_EQ(first.keys.size(), 40U - pc::KEY_BUFFER_KEYS);
    EXPECT_EQ(second.keys.size(), 3U) << "a full buffer takes nothing from the next source";
    EXPECT_EQ(first.rooms, (std::vector<std::size_t>{pc::KEY_BUFFER_KEYS}));

    // The loop below stops at an empty optional and not at a zero byte, since the optional is
    // tested for presence.
    std::string read;
    while (const auto byte = keyboard.read_byte()) read += static_cast<char>(*byte);
    EXPECT_EQ(read, typed + "xyz");
    for (const auto& source : {&first, &second})
        for (const std::size_t room : source->rooms) {
            // A room of zero would mean that a source was polled while the buffer was full.
            EXPECT_GE(room, 1U);
            EXPECT_LE(room, pc::KEY_BUFFER_KEYS);
        }
}

TEST(Keyboard, PendingBreakEndsTheKeyTestAndTheWait) {
    test::ScriptedKeySource source;
    source.closes = false;
    pc::Keyboard keyboard;
    keyboard.add_source(source);

    pc::request_break();
    // The test answers true with no key there, so that a program looping on it goes on to a read
    // and meets the break. This answer is not counted as a negative one.
    EXPECT_TRUE(keyboard.key_waiting());
    EXPECT_EQ(keyboard.read_byte(), std::nullopt);
    // There is no fixture here to clear the request, so it has to be done by hand or later tests
    // would see it.
    pc::clear_break();
    EXPECT_EQ(keyboard.negative_key_tests(), 0U);
    EXPECT_FALSE(keyboard.key_waiting());
}

TEST(Keyboard, BlockingReadWaitsOnEverySourceInTurn) {
    test::ScriptedKeySource idle;
    idle.closes = false;
    test::ScriptedKeySource late;
    late.type("L");
    // The key shows up only after this source has been waited on three times, which fixes the
    // number of rounds. With two sources open, each gets a short wait per round, so neither can
    // hold up the other for long.
    late.waits_before_keys = 3;
    pc::Keyboard keyboard;
    keyboard.add_source(idle);
    keyboard.add_source(late);

    EXPECT_EQ(keyboard.read_byte(), 'L');
    EXPECT_EQ(late.wait_timeouts_ms, (std::vector<int>{10, 10, 10}));
    EXPECT_EQ(idle.wait_timeouts_ms, (std::vector<int>{10, 10, 10}));
}

TEST(Keyboard, BlockingReadWaitsOnlyOnSourcesStillOpen) {
    test::ScriptedKeySource finished; // ended from the start
    test::ScriptedKeySource late;
    late.type("M");
    late.waits_before_keys = 2;
    pc::Keyboard keyboard;
    keyboard.add_source(finished);
    keyboard.add_source(late);

    EXPECT_EQ(keyboard.read_byte(), 'M');
    // Waiting on a source that has ended would only delay the key from the other one.
    EXPECT_TRUE(finished.wait_timeouts_ms.empty());
    // The one source still open is waited on alone, longer than in a round.
    EXPECT_EQ(late.wait_timeouts_ms, (std::vector<int>{50, 50}));
    EXPECT_EQ(keyboard.read_byte(), std::nullopt);
}

TEST(Keyboard, BlockingReadEndsWhenTheLastSourceEndsWhileWaiting) {
    struct ClosingSource final : pc::KeySource {
        int waits = 0;
        void poll(std::deque<pc::Keystroke>&, std::size_t) override {}
        void wait(int) override { ++waits; }
        // The end comes during the second wait, so the keyboard must ask again after every wait.
        // Exactly two waits show that it did not start a third.
        bool ended() const override { return waits >= 2; }
    } source;
    pc::Keyboard keyboard;
    keyboard.add_source(source);
    EXPECT_EQ(keyboard.read_byte(), std::nullopt);
    EXPECT_EQ(source.waits, 2);
}

TEST(Keyboard, WithoutSourcesTheInputHasEnded) {
    pc::Keyboard keyboard;
    EXPECT_TRUE(keyboard.input_ended());
    EXPECT_EQ(keyboard.read_byte(), std::nullopt);
    keyboard.push({'a', 0x1E});
    // A pushed key counts as input still to come, even with no source behind it.
    EXPECT_FALSE(keyboard.input_ended());
}

} // namespace
