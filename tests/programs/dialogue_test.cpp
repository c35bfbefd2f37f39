/*
 * Checks the program's opening questions by typing keys into the emulated keyboard and comparing
 * the printed text and the resulting global settings. Some tests run the whole program for a few
 * frames, others call one question or conversion directly. Numeric answers are first stored as
 * text by ASKNUMBERS and turned into settings by CONVERTANSWERS, while SETGEOMETRY derives the
 * screen sizes from the chosen mode. All of this lives in globals, so a DemoMachine resets them
 * when it is built and destroyed, and tests without one call RESETPROGRAMSTATE themselves.
 */
#include "PROGRAMS/dialogue.h"
#include "demo_machine.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using test::DemoMachine;

// This text and the ones below are compared as exact strings, so each space and blank line counts.
// The values in brackets are the defaults that the tests expect after a bare Enter.
const std::string BANNER = "VGA panning demonstration, by the vgapan authors\n"
                           "Slugs crawl over a virtual screen larger than the display;\n"
                           "the window follows the first one, panned pixel by pixel.\n"
                           "\n"
                           "Press Enter to take the value in brackets.\n"
                           "Any key ends the demonstration.\n"
                           "Runs on an emulated PC with a VGA adapter.\n"
                           "\n";

const std::string QUESTIONS = "Enter step rate (1 to 5 recommended) [3]: "
                              "Enter ball width  (3 to 20 recommended) [7]: "
                              "Enter ball height (3 to 20 recommended) [6]: "
                              "Enter # of slug sections (1 to 40 required) [10]: "
                              "Enter # of slugs (1 to 20 required) [6]: ";

const std::string TRACES_QUESTION = "Leave traces (y/n) [n]: ";

const std::string MODE_MENU = "Select a screen mode:\n"
                              "    1:  320x200x16, mode 0Dh\n"
                              "    2:  640x350x16, mode 10h\n"
                              "    3:  640x480x16, mode 12h\n"
                              "\n"
                              "Which mode (1-2 only) [1]: ";

TEST(Dialogue, EnterEverywhereGivesTheDefaults) {
    DemoMachine demo;
    // The traces question takes a single key, so here the Enter is itself the answer and is echoed
    // as N.
    demo.answer("", "", "", "", "", '\r', "");
    // A limit of 0 frames still goes through the set-up and the return to text mode, which is why
    // the end state exists below.
    EXPECT_EQ(demo.run(0), 0);

    // Typed answers are echoed by the console only at a terminal; what is
    // left is the program's own text.
    EXPECT_EQ(demo.output.text, BANNER + QUESTIONS + TRACES_QUESTION + "N\n\n" + MODE_MENU);
    EXPECT_EQ(demo.output.clears, 2) << "text mode at the start and at the end";
    EXPECT_EQ(STEP, 3);
    EXPECT_EQ(SIZEX, 7);
    EXPECT_EQ(SIZEY, 6);
    EXPECT_EQ(QUEUELENGTH, 10);
    EXPECT_EQ(BALLPTR, 6);
    EXPECT_FALSE(TRACE);
    EXPECT_EQ(SCREENMODE, 0x0D);
    // The empty mode answer is replaced by "1", so MODES shows the choice made and not the text
    // typed.
    EXPECT_EQ(MODES, "1");
    EXPECT_EQ(XSIZE, 640);
    EXPECT_EQ(YSIZE, 800);
    EXPECT_EQ(SCRNX, 320);
    EXPECT_EQ(SCRNY, 200);
    EXPECT_EQ(BYTESPERLINE, 80);
    ASSERT_TRUE(demo.end);
    EXPECT_EQ(demo.end->mode, 0x0D);
    // The offset register counts in words: 28h is 40, which makes 80 bytes per line.
    EXPECT_EQ(demo.end->offset_register, 0x28);
    EXPECT_EQ(demo.machine.video_mode(), 0x03);
}

TEST(Dialogue, AnswersAreKeptRawUntilTheEnd) {
    DemoMachine demo;
    demo.answer("4", " 9", "x", "12", "3", 'y', "2");
    EXPECT_EQ(demo.run(0), 0);
    EXPECT_EQ(STEPS, "4");
    EXPECT_EQ(SIZEXS, " 9");
    EXPECT_EQ(SIZEYS, "x");
    EXPECT_EQ(SECTIONS, "12");
    EXPECT_EQ(SLUGS, "3");
    EXPECT_EQ(MODES, "2");
    EXPECT_EQ(STEP, 4);
    EXPECT_EQ(SIZEX, 9);
    // An answer that cannot be converted gives 0; the default of 6 is kept only for an empty
    // answer.
    EXPECT_EQ(SIZEY, 0);
    EXPECT_EQ(QUEUELENGTH, 12);
    EXPECT_EQ(BALLPTR, 3);
    EXPECT_TRUE(TRACE);
    EXPECT_EQ(CODE, 0) << "the last conversion, of the slugs answer, succeeded";
    EXPECT_EQ(demo.output.text, BANNER + QUESTIONS + TRACES_QUESTION + "Y\n\n" + MODE_MENU);
}

// The answers go through the console's line input, then the conversion.
struct Conversion {
    const char* answer;
    std::int16_t value;
};

// The number is read as a signed 32-bit value and then cut to 16 bits: 65546 is 65536 + 10 and
// gives 10, and 2147483647 ends in FFFFh and gives -1. 2147483648 no longer fits and gives 0,
// while hexadecimal may fill all 32 bits. Blanks are accepted before the number but not after it.
TEST(Dialogue, NumericAnswersConvertToTheirLowSixteenBits) {
    const Conversion cases[] = {
        {"5", 5},
        {"   5", 5},
        {"5 ", 0},
        {"+5", 5},
        {"-5", -5},
        {"$1F", 31},
        {"$1f", 31},
        {"abc", 0},
        {"12abc", 0},
        {"+", 0},
        {"-", 0},
        {"$", 0},
        {"   ", 0},
        {"65546", 10},
        {"32768", -32768},
        {"-32769", 32767},
        {"2147483647", -1},
        {"2147483648", 0},
        {"$FFFF8000", -32768},
    };
    for (const Conversion& c : cases) {
        DemoMachine demo;
        demo.type(c.answer);
        // The first Enter ends the answer under test and the other four leave the remaining
        // questions at their defaults, so SIZEX must still be 7.
        demo.type("\r\r\r\r\r");
        ASKNUMBERS();
        CONVERTANSWERS();
        EXPECT_EQ(STEP, c.value) << "'" << c.answer << "'";
        EXPECT_EQ(SIZEX, 7);
    }
}

TEST(Dialogue, EveryNumericAnswerGoesToItsOwnSetting) {
    DemoMachine demo;
    // Step and size are kept even far outside the recommended values, and 0 is accepted for both
    // sections and slugs.
    demo.type("-2\r300\r-7\r0\r0\r");
    ASKNUMBERS();
    CONVERTANSWERS();
    EXPECT_EQ(STEP, -2);
    EXPECT_EQ(SIZEX, 300);
    EXPECT_EQ(SIZEY, -7);
    EXPECT_EQ(QUEUELENGTH, 0);
    EXPECT_EQ(BALLPTR, 0);
}

TEST(Dialogue, EmptyAnswersAreNotConverted) {
    // 77 serves as a marker: a conversion would overwrite CODE, so finding it unchanged shows that
    // none took place.
    CODE = 77;
    STEPS = SIZEXS = SIZEYS = SECTIONS = SLUGS = "";
    CONVERTANSWERS();
    EXPECT_EQ(CODE, 77);
    SLUGS = "12abc";
    CONVERTANSWERS();
    EXPECT_EQ(CODE, 3) << "the position of the first character that could not be used";
    EXPECT_EQ(BALLPTR, 0);
    RESETPROGRAMSTATE();
}

// The range is tested after the cut to 16 bits. Sections from 0 to 40 and slugs from 0 to 20 are
// kept, anything else becomes 10 or 6. So 65577 turns into 41 and falls back for both, 65556 turns
// into 20 and is kept, and "x" gives 0, which is in range.
TEST(Dialogue, SectionsAndSlugsOutOfRangeFallBack) {
    struct Case {
        const char* answer;
        std::int16_t sections, slugs;
    };
    const Case cases[] = {
        {"0", 0, 0},      {"1", 1, 1},       {"20", 20, 20},   {"21", 21, 6}, {"40", 40, 6},
        {"41", 10, 6},    {"-1", 10, 6},     {"-3", 10, 6},    {"x", 0, 0},   {"65536", 0, 0},
        {"65577", 10, 6}, {"65556", 20, 20}, {"32768", 10, 6},
    };
    for (const Case& c : cases) {
        RESETPROGRAMSTATE();
        SECTIONS = c.answer;
        SLUGS = c.answer;
        CONVERTANSWERS();
        EXPECT_EQ(QUEUELENGTH, c.sections) << "'" << c.answer << "'";
        EXPECT_EQ(BALLPTR, c.slugs) << "'" << c.answer << "'";
    }
    RESETPROGRAMSTATE();
}

TEST(Dialogue, TracesKeys) {
    struct Case {
        const char* what;
        // Character code first, then scan code. A key whose character code is 0 is read in two
        // parts, the 0 and then the scan code.
        std::vector<pc::Keystroke> keys;
        bool trace;
        char echo;
        char unread = '!'; // the first key the question leaves in the buffer
    };
    // For F1 both the 0 and 3Bh are ignored, so the n decides. With Alt+2 the second part already
    // counts as the answer, and the n typed after it stays in the buffer.
    const Case cases[] = {
        {"y", {{'y', 0x15}}, true, 'Y'},
        {"Y", {{'Y', 0x15}}, true, 'Y'},
        {"n", {{'n', 0x31}}, false, 'N'},
        {"N", {{'N', 0x31}}, false, 'N'},
        {"Enter", {{13, 0x1C}}, false, 'N'},
        {"ignored keys first",
         {{'a', 0}, {'1', 0}, {' ', 0}, {27, 0}, {10, 0}, {'z', 0}, {'y', 0}},
         true,
         'Y'},
        {"F1 (0, 3Bh), then n", {{0, 0x3B}, {'n', 0}}, false, 'N'},
        // The scan code is tested like any other key: 79h reads as "y".
        {"Alt+2 (0, 79h)", {{0, 0x79}, {'n', 0}}, true, 'Y', 'n'},
        {"scan code 4Eh reads as N", {{0, 0x4E}, {'y', 0}}, false, 'N', 'y'},
    };
    for (const Case& c : cases) {
        DemoMachine demo;
        // Pushed directly because type always sends a scan code of 0.
        for (const pc::Keystroke k : c.keys) demo.machine.keyboard().push(k);
        demo.type("!"); // a key that must be left unread
        ASKTRACES();
        EXPECT_EQ(TRACE, c.trace) << c.what;
        EXPECT_EQ(CH, c.echo) << c.what;
        EXPECT_EQ(demo.output.text, TRACES_QUESTION + std::string(1, c.echo) + "\n\n") << c.what;
        // Reading the next key shows that the question took nothing beyond the key that answered
        // it.
        EXPECT_EQ(pc::read_key(), c.unread) << c.what;
    }
}

TEST(Dialogue, ModeAnswers) {
    struct Case {
        const char* answer;
        std::int16_t mode;
        int scrny;
    };
    // The mode answer is compared as text and not converted, so "02" and " 2" do not select mode
    // 10h, although a numeric question would accept the leading blank.
    const Case cases[] = {
        {"1", 0x0D, 200},  {"2", 0x10, 350},  {"3", 0x12, 480},  {"", 0x0D, 200},
        {"0", 0x0D, 200},  {"4", 0x0D, 200},  {"02", 0x0D, 200}, {"x", 0x0D, 200},
        {" 2", 0x0D, 200}, {"2 ", 0x0D, 200}, {"12", 0x0D, 200}, {"3x", 0x0D, 200},
    };
    for (const Case& c : cases) {
        DemoMachine demo;
        demo.type(c.answer);
        demo.type("\r");
        ASKMODE();
        // Has to follow ASKMODE, since it works from the SCREENMODE chosen there.
        SETGEOMETRY();
        EXPECT_EQ(demo.output.text, MODE_MENU);
        EXPECT_EQ(SCREENMODE, c.mode) << "'" << c.answer << "'";
        EXPECT_EQ(SCRNY, c.scrny) << "'" << c.answer << "'";
        if (c.mode == 0x0D) {
            EXPECT_EQ(MODES, "1") << "'" << c.answer << "'";
        }
    }
}

TEST(Dialogue, GeometryOfEachMode) {
    struct Case {
        std::int16_t mode, bytes, xmax, ymax, scrnx, scrny;
    };
    // Modes 10h and 12h share one virtual screen and differ only in the height of the window. The
    // sizes come to 80 * 800 = 64000 and 120 * 540 = 64800 bytes.
    const Case cases[] = {{0x0D, 80, 639, 799, 320, 200},
                          {0x10, 120, 959, 539, 640, 350},
                          {0x12, 120, 959, 539, 640, 480}};
    for (const Case& c : cases) {
        RESETPROGRAMSTATE();
        SCREENMODE = c.mode;
        SETGEOMETRY();
        EXPECT_EQ(BYTESPERLINE, c.bytes);
        EXPECT_EQ(XMAX, c.xmax);
        EXPECT_EQ(YMAX, c.ymax);
        EXPECT_EQ(XSIZE, c.xmax + 1);
        EXPECT_EQ(YSIZE, c.ymax + 1);
        EXPECT_EQ(SCRNX, c.scrnx);
        EXPECT_EQ(SCRNY, c.scrny);
        // The virtual screen fits one plane.
        EXPECT_LE(c.bytes * YSIZE, 65536);
    }
    RESETPROGRAMSTATE();
}

TEST(Dialogue, ModeThreeRunsTheDemoInMode12h) {
    DemoMachine demo;
    demo.answer("", "", "", "", "", 'n', "3");
    EXPECT_EQ(demo.run(2), 0);
    ASSERT_TRUE(demo.end);
    EXPECT_EQ(demo.end->mode, 0x12);
    // 3Ch is 60 words, the 120 bytes per line of the wider virtual screen.
    EXPECT_EQ(demo.end->offset_register, 0x3C);
    EXPECT_EQ(BYTESPERLINE, 120);
    EXPECT_EQ(demo.frames_run(), 2U);
}

TEST(Dialogue, AKeyTypedAheadEndsTheDemoAfterTheSetUp) {
    DemoMachine demo;
    demo.answer("", "", "", "", "", 'n', "");
    demo.type("q");
    // The limit of 1000 only keeps the run from going on for ever; the waiting key ends it before
    // a single frame is counted.
    EXPECT_EQ(demo.run(1000), 0);
    EXPECT_EQ(demo.frames_run(), 0U);
    EXPECT_EQ(CH, 'q');
    ASSERT_TRUE(demo.end);
    // The set-up is on the screen: the border and slug 1 at its start.
    EXPECT_EQ(test::pixel(demo.end->memory, 80, 0, 0), 1);
    // The opposite corner shows that the border was drawn across the whole virtual screen, not
    // just the visible window.
    EXPECT_EQ(test::pixel(demo.end->memory, 80, 639, 799), 1);
}

TEST(Dialogue, AnExtendedKeyEndsTheDemoWithItsScanCodeUnread) {
    DemoMachine demo;
    demo.answer("", "", "", "", "", 'n', "");
    // The demo ends after one read, which returns the 0 that announces an extended key. The scan
    // code is still waiting and comes out at the next read.
    demo.type_extended(0x3B);
    EXPECT_EQ(demo.run(1000), 0);
    EXPECT_EQ(CH, 0);
    EXPECT_EQ(pc::read_key(), 0x3B);
}

TEST(Dialogue, CtrlCAtAPromptEndsWithTwoHundredFiftyFive) {
    DemoMachine demo;
    // The 5 and its Enter complete the first question, so the 03h arrives at the second. Graphics
    // mode is never entered, and the hook that fills the end state does not run.
    demo.type("5\r\x03");
    EXPECT_EQ(demo.run(10), 255);
    EXPECT_FALSE(demo.end) << "the demo never started";
}

} // namespace
