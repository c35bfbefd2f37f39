#include "pc/console.h"
#include "pc/keyboard.h"
#include "scripted_key_source.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace {

using Bytes = std::vector<std::optional<std::uint8_t>>;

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
    EXPECT_EQ(read_bytes(keyboard, 4), (Bytes{'b', 0, 0x03, std::nullopt}));
    EXPECT_EQ(keyboard.negative_key_tests(), 0U);
}

TEST(Keyboard, PushedKeysComeBeforeTheSources) {
    test::ScriptedKeySource source;
    source.type("x");
    pc::Keyboard keyboard;
    keyboard.add_source(source);
    keyboard.push({'p', 0x19});
    EXPECT_EQ(read_bytes(keyboard, 3), (Bytes{'p', 'x', std::nullopt}));
}

TEST(Keyboard, KeyTestCountsTheAnswersThatFoundNoKey) {
    test::ScriptedKeySource source;
    source.closes = false;
    pc::Keyboard keyboard;
    keyboard.add_source(source);

    for (int i = 0; i < 4; ++i) EXPECT_FALSE(keyboard.key_waiting());
    EXPECT_EQ(keyboard.negative_key_tests(), 4U);
    EXPECT_EQ(source.wait_timeouts_ms.size(), 0U) << "the key test must not block";

    source.type("k");
    EXPECT_TRUE(keyboard.key_waiting());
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
    EXPECT_TRUE(keyboard.input_ended());
    EXPECT_TRUE(keyboard.key_waiting());
    EXPECT_EQ(keyboard.negative_key_tests(), 1U);
    EXPECT_EQ(keyboard.read_byte(), std::nullopt);
}

TEST(Keyboard, FrameLimitAnswersNoKeyThatOftenThenGivesASyntheticKey) {
    test::ScriptedKeySource source;
    source.closes = false;
    pc::Keyboard keyboard;
    keyboard.add_source(source);
    keyboard.set_frame_limit(3);
    ASSERT_TRUE(keyboard.has_frame_limit());

    for (int i = 0; i < 3; ++i) EXPECT_FALSE(keyboard.key_waiting()) << i;
    EXPECT_TRUE(keyboard.key_waiting());
    EXPECT_EQ(keyboard.negative_key_tests(), 3U);

    // A key typed now stays in the input: the read takes the synthetic Enter.
    source.type("q");
    EXPECT_EQ(keyboard.read_byte(), 13);
    EXPECT_EQ(keyboard.read_byte(), 'q');
    EXPECT_EQ(keyboard.negative_key_tests(), 3U);
}

TEST(Keyboard, FrameLimitIgnoresTheEndOfInput) {
    test::ScriptedKeySource source; // already ended
    pc::Keyboard keyboard;
    keyboard.add_source(source);
    keyboard.set_frame_limit(2);

    EXPECT_FALSE(keyboard.key_waiting());
    EXPECT_FALSE(keyboard.key_waiting());
    EXPECT_TRUE(keyboard.key_waiting());
    EXPECT_EQ(keyboard.read_byte(), 13);
    EXPECT_EQ(keyboard.read_byte(), std::nullopt);
}

TEST(Keyboard, RealKeyEndsTheFramesBeforeTheLimit) {
    test::ScriptedKeySource source;
    source.closes = false;
    pc::Keyboard keyboard;
    keyboard.add_source(source);
    keyboard.set_frame_limit(100);

    EXPECT_FALSE(keyboard.key_waiting());
    EXPECT_FALSE(keyboard.key_waiting());
    source.extended(0x3B); // F1
    EXPECT_TRUE(keyboard.key_waiting());
    EXPECT_EQ(keyboard.negative_key_tests(), 2U);
    EXPECT_EQ(read_bytes(keyboard, 2), (Bytes{0, 0x3B}));
}

TEST(Keyboard, BufferedKeyIsReadBeforeTheSyntheticKey) {
    pc::Keyboard keyboard;
    keyboard.set_frame_limit(0);
    EXPECT_TRUE(keyboard.key_waiting());
    keyboard.push({'r', 0x13});
    EXPECT_EQ(read_bytes(keyboard, 2), (Bytes{'r', std::nullopt}));
}

TEST(Keyboard, PendingBreakEndsTheKeyTestAndTheWait) {
    test::ScriptedKeySource source;
    source.closes = false;
    pc::Keyboard keyboard;
    keyboard.add_source(source);
    keyboard.set_frame_limit(10);

    pc::request_break();
    EXPECT_TRUE(keyboard.key_waiting());
    EXPECT_EQ(keyboard.read_byte(), std::nullopt);
    pc::clear_break();
    EXPECT_EQ(keyboard.negative_key_tests(), 0U);
    EXPECT_FALSE(keyboard.key_waiting());
}

TEST(Keyboard, BlockingReadWaitsOnEverySourceInTurn) {
    test::ScriptedKeySource idle;
    idle.closes = false;
    test::ScriptedKeySource late;
    late.type("L");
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
    EXPECT_TRUE(finished.wait_timeouts_ms.empty());
    // The one source still open is waited on alone, longer than in a round.
    EXPECT_EQ(late.wait_timeouts_ms, (std::vector<int>{50, 50}));
    EXPECT_EQ(keyboard.read_byte(), std::nullopt);
}

TEST(Keyboard, BlockingReadEndsWhenTheLastSourceEndsWhileWaiting) {
    struct ClosingSource final : pc::KeySource {
        int waits = 0;
        void poll(std::deque<pc::Keystroke>&) override {}
        void wait(int) override { ++waits; }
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
    EXPECT_FALSE(keyboard.input_ended());
}

} // namespace
