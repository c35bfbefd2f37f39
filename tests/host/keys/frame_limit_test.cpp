// --frames as the host's key source beside standard input: the demo's frame
// count (key tests that found no key) and the key that ends it.
#include "host/keys/frame_limit.h"
#include "pc/keyboard.h"
#include "pc/scripted_key_source.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace {

using Bytes = std::vector<std::optional<std::uint8_t>>;

struct LimitedKeyboard {
    test::ScriptedKeySource typed; // standard input
    host::FrameLimitKeys limit;
    pc::Keyboard keyboard;
    explicit LimitedKeyboard(std::uint64_t frames) : limit(frames) {
        typed.closes = false;
        keyboard.add_source(typed);
        keyboard.add_source(limit);
    }
    // Key tests until one finds a key; how many found none.
    std::uint64_t run_demo() {
        std::uint64_t frames = 0;
        while (!keyboard.key_waiting() && frames < 1000) ++frames;
        return frames;
    }
};

TEST(FrameLimit, TheLimitIsTheNumberOfFramesAndThenEnterEndsTheDemo) {
    for (const std::uint64_t frames : {0U, 1U, 3U, 250U}) {
        SCOPED_TRACE(frames);
        LimitedKeyboard k(frames);
        EXPECT_EQ(k.run_demo(), frames);
        EXPECT_EQ(k.keyboard.negative_key_tests(), frames);
        // A key typed after the last test is not the one read: the made-up
        // Enter is, and the typed key comes after it.
        k.typed.type("q");
        EXPECT_EQ(k.keyboard.read_byte(), 13);
        EXPECT_EQ(k.keyboard.read_byte(), 'q');
        EXPECT_EQ(k.keyboard.negative_key_tests(), frames);
    }
}

TEST(FrameLimit, ARealKeyEndsTheDemoFirstAndIsTheKeyRead) {
    LimitedKeyboard k(100);
    EXPECT_FALSE(k.keyboard.key_waiting());
    EXPECT_FALSE(k.keyboard.key_waiting());
    k.typed.extended(0x3B); // F1
    EXPECT_TRUE(k.keyboard.key_waiting());
    EXPECT_EQ(k.keyboard.negative_key_tests(), 2U);
    EXPECT_EQ(k.keyboard.read_byte(), 0);
    EXPECT_EQ(k.keyboard.read_byte(), 0x3B);
}

// Without a limit the end of input is the demo's key; with one, only the
// limit is. Before the demo, the end of input still ends a dialogue read.
TEST(FrameLimit, TheEndOfInputEndsTheDialogueButNotTheDemo) {
    LimitedKeyboard k(2);
    k.typed.type("ab");
    k.typed.closes = true;
    EXPECT_EQ(k.keyboard.read_byte(), 'a');
    EXPECT_EQ(k.keyboard.read_byte(), 'b');
    EXPECT_EQ(k.keyboard.read_byte(), std::nullopt) << "a read at the end of input must not block";
    EXPECT_TRUE(k.typed.key_tests_reported.empty());

    EXPECT_EQ(k.run_demo(), 2U) << "the end of input ended the demo";
    EXPECT_EQ(k.keyboard.read_byte(), 13);
    EXPECT_TRUE(k.keyboard.input_ended());
    EXPECT_EQ(k.keyboard.read_byte(), std::nullopt);
}

TEST(FrameLimit, AKeyTypedAheadEndsTheDemoBeforeItsFirstFrame) {
    LimitedKeyboard k(5);
    k.typed.type("\rz");
    EXPECT_EQ(k.keyboard.read_byte(), 13); // the dialogue's last Enter
    EXPECT_EQ(k.run_demo(), 0U);
    EXPECT_EQ(k.keyboard.read_byte(), 'z');
}

} // namespace
