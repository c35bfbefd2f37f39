#include "host/keys/key_decoder.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

using host::KeyClock;
using pc::Keystroke;
using namespace std::chrono_literals;

std::vector<std::pair<int, int>> keys(const std::deque<Keystroke>& d) {
    std::vector<std::pair<int, int>> v;
    for (const auto& k : d) v.emplace_back(k.ascii, k.scan);
    return v;
}

std::vector<std::pair<int, int>> terminal(const std::string& bytes) {
    host::TerminalKeyDecoder decoder;
    std::deque<Keystroke> out;
    decoder.feed(bytes, KeyClock::time_point{}, out);
    return keys(out);
}

std::vector<std::pair<int, int>> ext(int scan) {
    return {{0, scan}};
}

TEST(TerminalKeys, EscapeSequencesBecomeZeroAndTheScanCode) {
    const struct {
        const char* bytes;
        int scan;
    } table[] = {
        // cursor keys, normal and application mode
        {"\x1b[A", 0x48},
        {"\x1b[B", 0x50},
        {"\x1b[C", 0x4D},
        {"\x1b[D", 0x4B},
        {"\x1bOA", 0x48},
        {"\x1bOB", 0x50},
        {"\x1bOC", 0x4D},
        {"\x1bOD", 0x4B},
        {"\x1b[H", 0x47},
        {"\x1b[F", 0x4F},
        {"\x1bOH", 0x47},
        {"\x1bOF", 0x4F},
        {"\x1b[E", 0x4C},
        {"\x1b[Z", 0x0F},
        // editing keys, VT220 style (and rxvt's Home/End)
        {"\x1b[1~", 0x47},
        {"\x1b[2~", 0x52},
        {"\x1b[3~", 0x53},
        {"\x1b[4~", 0x4F},
        {"\x1b[5~", 0x49},
        {"\x1b[6~", 0x51},
        {"\x1b[7~", 0x47},
        {"\x1b[8~", 0x4F},
        // function keys: xterm, VT220 and the Linux console
        {"\x1bOP", 0x3B},
        {"\x1bOQ", 0x3C},
        {"\x1bOR", 0x3D},
        {"\x1bOS", 0x3E},
        {"\x1b[11~", 0x3B},
        {"\x1b[12~", 0x3C},
        {"\x1b[13~", 0x3D},
        {"\x1b[14~", 0x3E},
        {"\x1b[15~", 0x3F},
        {"\x1b[17~", 0x40},
        {"\x1b[18~", 0x41},
        {"\x1b[19~", 0x42},
        {"\x1b[20~", 0x43},
        {"\x1b[21~", 0x44},
        {"\x1b[23~", 0x85},
        {"\x1b[24~", 0x86},
        {"\x1b[[A", 0x3B},
        {"\x1b[[E", 0x3F},
        // with modifiers, where the PC keyboard has codes for them
        {"\x1b[1;2P", 0x54},
        {"\x1b[15;2~", 0x58},
        {"\x1b[24;2~", 0x88},
        {"\x1b[1;5P", 0x5E},
        {"\x1b[21;5~", 0x67},
        {"\x1b[23;5~", 0x89},
        {"\x1b[1;3P", 0x68},
        {"\x1b[24;3~", 0x8C},
        {"\x1b[1;5D", 0x73},
        {"\x1b[1;5C", 0x74},
        {"\x1b[1;5F", 0x75},
        {"\x1b[6;5~", 0x76},
        {"\x1b[1;5H", 0x77},
        {"\x1b[5;5~", 0x84},
        {"\x1b[1;5A", 0x8D},
        {"\x1b[1;5B", 0x91},
        {"\x1b[3;5~", 0x93},
        {"\x1b[1;3A", 0x98},
        {"\x1b[1;3D", 0x9B},
        {"\x1b[3;3~", 0xA3},
        // Shift alone leaves the cursor keys as they are
        {"\x1b[1;2A", 0x48},
        {"\x1b[3;2~", 0x53},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(std::string(row.bytes + 1));
        EXPECT_EQ(terminal(row.bytes), ext(row.scan));
    }
}

TEST(TerminalKeys, OrdinaryBytesEnterAndBackspace) {
    EXPECT_EQ(terminal("aZ5 "),
              (std::vector<std::pair<int, int>>{{'a', 0}, {'Z', 0}, {'5', 0}, {' ', 0}}));
    // Enter is 13 whether the terminal sends CR or LF; a pasted CR LF is one Enter.
    EXPECT_EQ(terminal("\r"), (std::vector<std::pair<int, int>>{{13, 0}}));
    EXPECT_EQ(terminal("\n"), (std::vector<std::pair<int, int>>{{13, 0}}));
    EXPECT_EQ(terminal("1\r\n2\n\r"),
              (std::vector<std::pair<int, int>>{{'1', 0}, {13, 0}, {'2', 0}, {13, 0}, {13, 0}}));
    // Backspace sends DEL (or Ctrl+H); the PC key is 8 either way.
    EXPECT_EQ(terminal("\x7f\x08"), (std::vector<std::pair<int, int>>{{8, 0}, {8, 0}}));
    // Ctrl+C is the byte 3 (the console treats it as the break), Ctrl+@ is 0 / 03h.
    EXPECT_EQ(terminal(std::string("\x03\0", 2)),
              (std::vector<std::pair<int, int>>{{3, 0}, {0, 3}}));
    // Application keypad: the keypad's characters.
    EXPECT_EQ(terminal("\x1bOq\x1bOk\x1bOM"),
              (std::vector<std::pair<int, int>>{{'1', 0}, {'+', 0}, {13, 0}}));
}

TEST(TerminalKeys, CrThenLfInSeparateReadsAreTwoKeys) {
    host::TerminalKeyDecoder decoder;
    std::deque<Keystroke> out;
    decoder.feed("\r", KeyClock::time_point{}, out);
    decoder.feed("\n", KeyClock::time_point{} + 1s, out);
    EXPECT_EQ(keys(out), (std::vector<std::pair<int, int>>{{13, 0}, {13, 0}}));
}

TEST(TerminalKeys, UnknownSequencesAreDroppedWhole) {
    for (const char* noise : {"\x1b[99~", "\x1b[?1;2c", "\x1b[5A", "\x1b[>0;276;0c", "\x1b[[Z",
                              "\x1bOz", "\x1b[200~"}) {
        SCOPED_TRACE(std::string(noise + 1));
        EXPECT_EQ(terminal(std::string(noise) + "x"), (std::vector<std::pair<int, int>>{{'x', 0}}));
    }
    // A sequence longer than any key is skipped to its final byte, however
    // long; what follows is read afresh.
    for (const std::size_t length : {40, 40000}) {
        SCOPED_TRACE(length);
        EXPECT_EQ(terminal("\x1b[" + std::string(length, '1') + "~x"),
                  (std::vector<std::pair<int, int>>{{'x', 0}}));
    }
}

std::string repeated(const std::string& s, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += s;
    return out;
}

// Where a case is cut in two: at every byte, or, in a long one, at every
// byte of its head and tail and at points between.
std::vector<std::size_t> cuts(std::size_t size) {
    std::vector<std::size_t> at;
    for (std::size_t i = 1; i < size; ++i)
        if (size <= 256 || i < 64 || i > size - 64 || i % 997 == 0) at.push_back(i);
    return at;
}

// Everything a terminal sends that is no key: its answers, reports and
// strings in their 7-bit and 8-bit forms, and the hostile. Each comes between
// two keys and must leave just those two, however it is split into reads:
// cut in two at every byte, typed in one go or, while answers are awaited,
// with a long gap; and a byte every 40 ms while answers are awaited.
TEST(TerminalKeys, WhatATerminalSendsThatIsNoKeyIsDroppedWholeHoweverSplit) {
    const struct {
        const char* name;
        std::string bytes;
    } table[] = {
        {"kitty's answers",
         "\x1b_Gi=31;OK\x1b\\\x1b[6;20;10t\x1b[4;800;1000t\x1bP>|kitty(0.26.5)\x1b\\\x1b[?62;c"},
        {"xterm's answers", "\x1b[6;16;8t\x1b[4;640;800t\x1b[?63;1;2;4;6;9;15;16;22;28;29c"},
        {"kitty refusing", "\x1b_Gi=31;ENODATA:no\x1b\\"},
        {"8-bit answers", "\x9fGi=31;OK\x9c\x9b"
                          "6;20;10t\x9b?62;4c"},
        {"DCS", "\x1bP1$r0m\x1b\\\x90>|xterm(1)\x9c"},
        {"OSC ended by BEL or ST", "\x1b]11;rgb:0000/0000/0000\x07\x1b]10;rgb:ffff/ffff/ffff\x1b\\"
                                   "\x9d"
                                   "0;title\x07"},
        // U+2713 is E2 9C 93: its 9C continues a character and ends nothing.
        {"OSC with UTF-8", "\x1b]2;\xe2\x9c\x93 done\x1b\\"},
        {"PM and SOS", "\x1b^pm\x1b\\\x9epm\x9c\x1bXsos\x1b\\\x98sos\x9c"},
        {"paste marks", "\x1b[200~\x1b[201~"},
        {"cancelled by CAN or SUB", "\x1b[1;2\x18\x1b_Gi=31;\x1a\x9b?6\x18"},
        {"lone C1 controls", "\x85\x9c"},
        {"a 200-byte report", "\x1b[" + repeated("1;", 100) + "t"},
        {"a 40 KB report", "\x1b[" + repeated("9;", 20000) + "t\x1b[?62;c"},
        {"a 40 KB string", "\x1bP" + std::string(40000, 'q') + "\x1b\\"},
    };
    const std::vector<std::pair<int, int>> around{{'a', 0}, {'x', 0}};
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        const std::string all = "a" + row.bytes + "x";
        for (const bool awaited : {false, true}) {
            // Within the pause an ESC waits for the rest of its sequence.
            const auto gap = awaited ? 400ms : 20ms;
            for (const std::size_t cut : cuts(all.size())) {
                host::TerminalKeyDecoder decoder;
                const KeyClock::time_point t0{1h};
                if (awaited) decoder.expect_answers(t0 + 5s);
                std::deque<Keystroke> out;
                decoder.feed(all.substr(0, cut), t0, out);
                decoder.flush_if_paused(t0 + gap, out);
                decoder.feed(all.substr(cut), t0 + gap, out);
                decoder.flush(out);
                ASSERT_EQ(keys(out), around) << (awaited ? "awaited, " : "") << "cut at " << cut;
            }
        }
        host::TerminalKeyDecoder decoder;
        KeyClock::time_point t{1h};
        decoder.expect_answers(t + 1h);
        std::deque<Keystroke> out;
        for (const char c : all) {
            decoder.flush_if_paused(t, out);
            decoder.feed(std::string(1, c), t, out);
            t += 40ms;
        }
        decoder.flush(out);
        EXPECT_EQ(keys(out), around) << "a byte every 40 ms";
    }
}

TEST(TerminalKeys, AStringWithoutItsEndLetsTheKeysAfterItThrough) {
    const std::string unterminated = "\x1b_Gi=31;" + std::string(5000, 'A');
    // An ESC ends it: the Esc key (after its pause), an arrow.
    EXPECT_EQ(terminal(unterminated + "\x1b[Ax"),
              (std::vector<std::pair<int, int>>{{0, 0x48}, {'x', 0}}));
    host::TerminalKeyDecoder decoder;
    std::deque<Keystroke> out;
    const KeyClock::time_point t0{1h};
    decoder.feed(unterminated, t0, out);
    decoder.feed("y", t0 + 100ms, out); // still in it
    ASSERT_TRUE(decoder.pause_deadline());
    EXPECT_EQ(*decoder.pause_deadline(), t0 + 100ms + host::TerminalKeyDecoder::STALL);
    // Stalled: given up, and the next key is a key.
    decoder.feed("x", t0 + 100ms + host::TerminalKeyDecoder::STALL, out);
    EXPECT_EQ(keys(out), (std::vector<std::pair<int, int>>{{'x', 0}}));
    // An ESC alone ends it too, and is the Esc key after its pause.
    out.clear();
    decoder.feed(unterminated + "\x1b", t0 + 1h, out);
    decoder.flush_if_paused(t0 + 1h + host::TerminalKeyDecoder::ESCAPE_PAUSE, out);
    decoder.feed("x", t0 + 1h + 50ms, out);
    EXPECT_EQ(keys(out), (std::vector<std::pair<int, int>>{{27, 0}, {'x', 0}}));
}

TEST(TerminalKeys, C1BytesOnlyWhereTheyContinueNoUtf8Character) {
    // 9B alone is CSI; after C4 it is the end of U+011B, typed as ever.
    EXPECT_EQ(terminal("\x9b"
                       "A\x9b"
                       "15;5~"),
              ext(0x48));
    EXPECT_EQ(terminal("\xc4\x9b"
                       "A"),
              (std::vector<std::pair<int, int>>{{0xC4, 0}, {0x9B, 0}, {'A', 0}}));
    EXPECT_EQ(terminal("\xe2\x9c\x93\x9c"
                       "b"),
              (std::vector<std::pair<int, int>>{{0xE2, 0}, {0x9C, 0}, {0x93, 0}, {'b', 0}}));
}

TEST(TerminalKeys, WhileAnswersAreAwaitedEscWaitsLongerAndTheLastAnswerEndsTheWait) {
    using host::TerminalKeyDecoder;
    host::TerminalKeyDecoder decoder;
    std::deque<Keystroke> out;
    const KeyClock::time_point t0{1h};
    decoder.expect_answers(t0 + 5s);
    decoder.feed("\x1b", t0, out);
    EXPECT_EQ(*decoder.pause_deadline(), t0 + TerminalKeyDecoder::ANSWER_PAUSE);
    decoder.flush_if_paused(t0 + 100ms, out);
    EXPECT_TRUE(out.empty());
    decoder.flush_if_paused(t0 + TerminalKeyDecoder::ANSWER_PAUSE, out);
    EXPECT_EQ(keys(out), (std::vector<std::pair<int, int>>{{27, 0}}));
    // The Device Attributes came: an ESC is the Esc key after the usual pause.
    decoder.feed("\x1b[?62;c\x1b", t0 + 1s, out);
    EXPECT_FALSE(decoder.answers_expected(t0 + 1s));
    EXPECT_EQ(*decoder.pause_deadline(), t0 + 1s + TerminalKeyDecoder::ESCAPE_PAUSE);
    // No longer awaited once the time is past, either.
    host::TerminalKeyDecoder later;
    later.expect_answers(t0 + 5s);
    later.feed("\x1b", t0 + 5s, out);
    EXPECT_EQ(*later.pause_deadline(), t0 + 5s + TerminalKeyDecoder::ESCAPE_PAUSE);
}

TEST(TerminalKeys, EscAloneIsTheEscKeyOnlyAfterAPause) {
    host::TerminalKeyDecoder decoder;
    std::deque<Keystroke> out;
    const KeyClock::time_point t0{};
    decoder.feed("\x1b", t0, out);
    EXPECT_TRUE(out.empty());
    ASSERT_TRUE(decoder.pause_deadline());
    EXPECT_EQ(*decoder.pause_deadline(), t0 + host::TerminalKeyDecoder::ESCAPE_PAUSE);
    decoder.flush_if_paused(t0 + 29ms, out);
    EXPECT_TRUE(out.empty());
    decoder.flush_if_paused(t0 + 30ms, out);
    EXPECT_EQ(keys(out), (std::vector<std::pair<int, int>>{{27, 0}}));
    EXPECT_FALSE(decoder.pause_deadline());
}

TEST(TerminalKeys, ASequenceSplitAcrossReadsIsOneKey) {
    host::TerminalKeyDecoder decoder;
    std::deque<Keystroke> out;
    const KeyClock::time_point t0{};
    decoder.feed("\x1b", t0, out);
    decoder.feed("[1", t0 + 5ms, out);
    decoder.feed("5~", t0 + 10ms, out);
    EXPECT_EQ(keys(out), ext(0x3F));
}

TEST(TerminalKeys, BytesAfterAPauseAreNotPartOfTheSequence) {
    host::TerminalKeyDecoder decoder;
    std::deque<Keystroke> out;
    const KeyClock::time_point t0{};
    decoder.feed("\x1b", t0, out);
    decoder.feed("[A", t0 + 100ms, out); // Esc pressed, then '[' and 'A' typed
    EXPECT_EQ(keys(out), (std::vector<std::pair<int, int>>{{27, 0}, {'[', 0}, {'A', 0}}));
}

TEST(TerminalKeys, EscFollowedByAnOrdinaryKeyOrAnotherEsc) {
    EXPECT_EQ(terminal("\x1bx"), (std::vector<std::pair<int, int>>{{27, 0}, {'x', 0}}));
    EXPECT_EQ(terminal("\x1b\x1b[A"), (std::vector<std::pair<int, int>>{{27, 0}, {0, 0x48}}));
    // A control byte breaks a sequence off: the keys come out as typed.
    EXPECT_EQ(terminal("\x1b[1\r"),
              (std::vector<std::pair<int, int>>{{27, 0}, {'[', 0}, {'1', 0}, {13, 0}}));
}

TEST(TerminalKeys, EndOfInputFlushesAnUnfinishedSequence) {
    // ESC and the byte after it may be Alt+key: the keys typed. ESC [ 1 is
    // no key.
    for (const auto& [bytes, typed] :
         std::vector<std::pair<std::string, std::vector<std::pair<int, int>>>>{
             {"\x1b[", {{27, 0}, {'[', 0}}},
             {"\x1b_", {{27, 0}, {'_', 0}}},
             {"\x1bP", {{27, 0}, {'P', 0}}},
             {"\x1b[1", {}},
             {"\x1b]0;tit", {}},
         }) {
        SCOPED_TRACE(bytes.substr(1));
        host::TerminalKeyDecoder decoder;
        std::deque<Keystroke> out;
        decoder.feed(bytes, KeyClock::time_point{}, out);
        decoder.flush(out);
        EXPECT_EQ(keys(out), typed);
    }
}

// What the decoder made of some bytes: the PC's keys and the host's.
struct Decoded {
    std::vector<std::pair<int, int>> keys;
    std::vector<host::HostKey> host_keys;
};

Decoded with_host_keys(const std::vector<std::string>& reads) {
    host::TerminalKeyDecoder decoder;
    Decoded d;
    decoder.set_host_key_handler([&](host::HostKey k) { d.host_keys.push_back(k); });
    std::deque<Keystroke> out;
    KeyClock::time_point t{};
    for (const std::string& bytes : reads) {
        decoder.feed(bytes, t, out);
        t += 1ms; // typed in one go: no pause between the reads
    }
    decoder.flush(out);
    d.keys = keys(out);
    return d;
}

TEST(TerminalKeys, HostKeysGoToTheHandlerNotThePc) {
    using host::HostKey;
    const struct {
        std::vector<std::string> reads;
        HostKey key;
    } table[] = {
        {{"\x1b[15;5~"}, HostKey::SaveScreenshot},              // Ctrl+F5 (xterm and most)
        {{"\x1b[15^"}, HostKey::SaveScreenshot},                // rxvt
        {{"\x1b[15;6~"}, HostKey::ToggleRecording},             // Ctrl+Shift+F5
        {{"\x1b[15;7~"}, HostKey::ToggleRecording},             // Ctrl+Alt+F5
        {{"\x1b[15;8~"}, HostKey::ToggleRecording},             // Ctrl+Shift+Alt+F5
        {{"\x1b[15;13~"}, HostKey::ToggleRecording},            // Ctrl+Meta+F5
        {{"\x1b\x1b[15;5~"}, HostKey::ToggleRecording},         // Alt as an ESC prefix
        {{"\x1b\x1b[15^"}, HostKey::ToggleRecording},           // the same in rxvt
        {{"\x1b", "\x1b[15", ";5~"}, HostKey::ToggleRecording}, // split across reads
        {{"\x1b\r"}, HostKey::ToggleFullscreen},                // Alt+Enter, ESC prefix
        {{"\x1b[13;3u"}, HostKey::ToggleFullscreen},            // CSI u keyboard protocols
        {{"\x1b[27;3;13~"}, HostKey::ToggleFullscreen},         // xterm's modifyOtherKeys
    };
    for (const auto& row : table) {
        std::string all;
        for (const auto& r : row.reads) all += r;
        SCOPED_TRACE(all.substr(1));
        const Decoded d = with_host_keys(row.reads);
        EXPECT_TRUE(d.keys.empty());
        EXPECT_EQ(d.host_keys, std::vector<HostKey>{row.key});
    }
    // Keys before and after stay the PC's, in order.
    const Decoded d = with_host_keys({"a\x1b[15;5~b\x1b\rc"});
    EXPECT_EQ(d.keys, (std::vector<std::pair<int, int>>{{'a', 0}, {'b', 0}, {'c', 0}}));
    EXPECT_EQ(d.host_keys,
              (std::vector<HostKey>{HostKey::SaveScreenshot, HostKey::ToggleFullscreen}));
    // Without a handler a host key is still not the PC's.
    EXPECT_TRUE(terminal("\x1b[15;5~\x1b[15;7~\x1b\r").empty());
}

TEST(TerminalKeys, NearHostKeysStayThePcs) {
    const struct {
        std::string bytes;
        std::vector<std::pair<int, int>> keys;
    } table[] = {
        {"\x1b[15~", {{0, 0x3F}}},              // F5
        {"\x1b[15;3~", {{0, 0x6C}}},            // Alt+F5
        {"\x1b[15;2~", {{0, 0x58}}},            // Shift+F5
        {"\x1b[13;4u", {}},                     // Shift+Alt+Enter: a CSI u key of no use
        {"\x1b[17;5~", {{0, 0x63}}},            // Ctrl+F6
        {"\x1b\x1b[15~", {{27, 0}, {0, 0x3F}}}, // Esc, then F5
        {"\x1b\x1b[A", {{27, 0}, {0, 0x48}}},   // Esc, then Up
        {"\x1b\x1bx", {{27, 0}, {27, 0}, {'x', 0}}},
        {"\x1b\n", {{27, 0}, {13, 0}}}, // Esc, then Ctrl+J
        {"\x1b[13;5u", {}},             // Ctrl+Enter: no key the PC knows
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.bytes.substr(1));
        const Decoded d = with_host_keys({row.bytes});
        EXPECT_EQ(d.keys, row.keys);
        EXPECT_TRUE(d.host_keys.empty());
    }
    // Esc and Enter typed apart are two keys, not Alt+Enter.
    host::TerminalKeyDecoder decoder;
    int host_keys = 0;
    decoder.set_host_key_handler([&](host::HostKey) { ++host_keys; });
    std::deque<Keystroke> out;
    decoder.feed("\x1b", KeyClock::time_point{}, out);
    decoder.feed("\r", KeyClock::time_point{} + 100ms, out);
    EXPECT_EQ(keys(out), (std::vector<std::pair<int, int>>{{27, 0}, {13, 0}}));
    EXPECT_EQ(host_keys, 0);
}

std::vector<std::pair<int, int>> stream(const std::string& bytes) {
    host::StreamKeyDecoder decoder;
    std::deque<Keystroke> out;
    decoder.feed(bytes, out);
    decoder.flush(out);
    return keys(out);
}

TEST(StreamKeys, BytesAsTheyAreExceptLineEnds) {
    EXPECT_EQ(stream("5\n"), (std::vector<std::pair<int, int>>{{'5', 0}, {13, 0}}));
    EXPECT_EQ(stream("5\r\n6\r7\n\n"),
              (std::vector<std::pair<int, int>>{
                  {'5', 0}, {13, 0}, {'6', 0}, {13, 0}, {'7', 0}, {13, 0}, {13, 0}}));
    // No escape decoding and no Backspace mapping: a script gets what it wrote.
    EXPECT_EQ(stream("\x1b[A\x7f"),
              (std::vector<std::pair<int, int>>{{27, 0}, {'[', 0}, {'A', 0}, {127, 0}}));
    // NUL and the byte after it are one key without a character code.
    EXPECT_EQ(stream(std::string("\0H\0\0y", 5)),
              (std::vector<std::pair<int, int>>{{0, 'H'}, {0, 0}, {'y', 0}}));
}

TEST(StreamKeys, CrLfSplitAcrossReadsCountsOnce) {
    host::StreamKeyDecoder decoder;
    std::deque<Keystroke> out;
    decoder.feed("a\r", out);
    decoder.feed("\nb", out);
    std::string nul(1, '\0');
    decoder.feed(nul, out);
    decoder.feed("K", out);
    EXPECT_EQ(keys(out), (std::vector<std::pair<int, int>>{{'a', 0}, {13, 0}, {'b', 0}, {0, 'K'}}));
}

} // namespace
