#include "host/app/options.h"

#include "host/app/help_text.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Empty outcome.options does not by itself mean an error, so tests that expect it check
// outcome.exit_code as well.
struct Parsed {
    host::ParseOutcome outcome;
    std::string out;
    std::string err;
};

// Puts the program's name in front, since argv[0] is not an argument: parse({}) passes argc 1 and
// parse({"--help"}) passes argc 2. The streams are local, so the parser's text never mixes with
// the test's own output.
Parsed parse(std::initializer_list<std::string> args) {
    std::vector<std::string> storage{"vgapan"};
    storage.insert(storage.end(), args);
    // The pointers are taken only once storage is complete. A later insertion could move the
    // strings and leave argv pointing at freed memory. storage also has to outlive the call of
    // parse_options.
    std::vector<const char*> argv;
    for (const auto& s : storage) argv.push_back(s.c_str());
    std::ostringstream out, err;
    // out and err start empty here and are filled below, because the streams hold their text only
    // after parse_options has returned.
    Parsed p{host::parse_options(static_cast<int>(argv.size()), argv.data(), out, err), {}, {}};
    p.out = out.str();
    p.err = err.str();
    return p;
}

TEST(Options, NoArgumentsRunTheProgramWithEveryDefault) {
    const Parsed p = parse({});
    // Ends the test if there are no options, because the next line dereferences the optional,
    // which is undefined when it is empty.
    ASSERT_TRUE(p.outcome.options);
    const host::Options& o = *p.outcome.options;
    EXPECT_EQ(o.display, host::DisplayKind::Auto);
    EXPECT_FALSE(o.seed);
    EXPECT_FALSE(o.frames);
    EXPECT_FALSE(o.clock); // the back-end decides
    // A file option that was not given is an empty optional, which is not the same as one that
    // holds an empty string.
    EXPECT_FALSE(o.dump_vram);
    EXPECT_FALSE(o.dump_state);
    EXPECT_FALSE(o.screenshot);
    EXPECT_EQ(p.out, "");
    EXPECT_EQ(p.err, "");
}

TEST(Options, ValuesAreTakenInBothSpellings) {
    // Mixes "--name=value" with "--name value" on one line. The seed is 2^64 - 1, the largest
    // value of 64 unsigned bits; the table of bad values has the number one above it.
    const Parsed p =
        parse({"--display=none", "--seed", "18446744073709551615", "--frames=0", "--clock=real"});
    ASSERT_TRUE(p.outcome.options) << p.err;
    const host::Options& o = *p.outcome.options;
    EXPECT_EQ(o.display, host::DisplayKind::None);
    EXPECT_EQ(o.seed, 18446744073709551615ULL);
    EXPECT_EQ(o.frames, 0U);
    EXPECT_EQ(o.clock, host::ClockKind::Real);

    // Each name gets a command line of its own, because giving --display twice is an error.
    for (const auto& [text, kind] : {std::pair{"auto", host::DisplayKind::Auto},
                                     {"window", host::DisplayKind::Window},
                                     {"terminal", host::DisplayKind::Terminal},
                                     {"none", host::DisplayKind::None}}) {
        const Parsed d = parse({std::string("--display=") + text});
        ASSERT_TRUE(d.outcome.options) << text;
        EXPECT_EQ(d.outcome.options->display, kind);
    }
    const Parsed v = parse({"--clock", "virtual", "--seed=0"});
    ASSERT_TRUE(v.outcome.options);
    EXPECT_EQ(v.outcome.options->clock, host::ClockKind::Virtual);
    EXPECT_EQ(v.outcome.options->seed, 0U);
}

TEST(Options, TheOtherOptionsReachTheirFields) {
    test::TempDir dir;
    const Parsed p = parse({"--panning=line", "--scale", "16", "--fullscreen", "--map",
                            "--terminal-graphics=sixel", "--capture-dir=" + dir.path().string(),
                            "--trace-io=" + dir.file("io.log")});
    ASSERT_TRUE(p.outcome.options) << p.err;
    const host::Options& o = *p.outcome.options;
    EXPECT_EQ(o.panning, host::PanningKind::Line);
    EXPECT_EQ(o.scale, 16);
    EXPECT_TRUE(o.fullscreen);
    EXPECT_TRUE(o.map);
    EXPECT_EQ(o.terminal_graphics, host::TerminalGraphics::Sixel);
    EXPECT_EQ(o.capture_dir, dir.path().string());
    EXPECT_EQ(o.trace_io, dir.file("io.log"));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())); // the check leaves nothing behind

    const Parsed defaults = parse({});
    ASSERT_TRUE(defaults.outcome.options);
    EXPECT_EQ(defaults.outcome.options->panning, host::PanningKind::Frame);
    EXPECT_FALSE(defaults.outcome.options->scale);
    EXPECT_FALSE(defaults.outcome.options->fullscreen);
    EXPECT_FALSE(defaults.outcome.options->map);
    EXPECT_EQ(defaults.outcome.options->terminal_graphics, host::TerminalGraphics::Auto);
    EXPECT_FALSE(defaults.outcome.options->capture_dir);
    EXPECT_FALSE(defaults.outcome.options->trace_io);

    for (const auto kind : {host::TerminalGraphics::Auto, host::TerminalGraphics::Sixel,
                            host::TerminalGraphics::Kitty, host::TerminalGraphics::Blocks}) {
        const Parsed t =
            parse({std::string("--terminal-graphics=") + host::terminal_graphics_name(kind)});
        ASSERT_TRUE(t.outcome.options) << t.err;
        EXPECT_EQ(t.outcome.options->terminal_graphics, kind);
    }
}

TEST(Options, BadValuesAreRefusedWithExitCode2AndTheOptionNamed) {
    // The seed rows hold text that a looser number reader would take in whole or in part: a sign,
    // a leading blank, trailing letters, hexadecimal, and 18446744073709551616, which is 2^64 and
    // would wrap to 0. Order within a row matters: after "--" even --seed=1 is a plain word, and a
    // bare --seed at the end has no next word to take as its value.
    const struct {
        std::vector<std::string> args;
        std::string message; // part of the message on standard error
    } cases[] = {
        {{"--display=x11"}, "--display: 'x11' is not one of auto, window, terminal, none"},
        {{"--display="}, "--display"},
        {{"--seed=-1"}, "--seed: '-1' is not a whole number"},
        {{"--seed=+5"}, "--seed: '+5'"},
        {{"--seed=18446744073709551616"}, "--seed: '18446744073709551616'"},
        {{"--seed=12abc"}, "--seed: '12abc'"},
        {{"--seed= 5"}, "--seed: ' 5'"},
        {{"--seed=0x10"}, "--seed: '0x10'"},
        {{"--frames=ten"}, "--frames: 'ten' is not a whole number"},
        {{"--frames=1.5"}, "--frames: '1.5'"},
        {{"--clock=fast"}, "--clock: 'fast' is not one of real, virtual"},
        {{"--speed=2"}, "vgapan: --speed: there is no such option"},
        {{"-x"}, "vgapan: -x: there is no such option"},
        {{"extra"}, "vgapan: 'extra': vgapan takes options only"},
        {{"--", "--seed=1"}, "vgapan: '--seed=1': vgapan takes options only"},
        {{"--seed"}, "vgapan: --seed: needs a value"},
        {{"--seed=1", "--seed=2"}, "vgapan: --seed: given more than once"},
        {{"--display=none", "--display", "none"}, "vgapan: --display: given more than once"},
        {{"--map", "--map"}, "vgapan: --map: given more than once"},
        {{"--dump-state="}, "vgapan: --dump-state: no value after '='"},
        // Not the next word taken as the seed.
        {{"--seed=", "--frames=3"}, "vgapan: --seed: no value after '='"},
        {{"--map=no"}, "vgapan: --map: takes no value"},
        {{"--fullscreen=1"}, "vgapan: --fullscreen: takes no value"},
        // CLI11 itself would take the flag's own value.
        {{"--map=true"}, "vgapan: --map: takes no value"},
        {{"--seed=1", "--seed"}, "vgapan: --seed: needs a value"},
        {{"--scale=0"}, "vgapan: --scale: '0' is not a whole number from 1 to 16"},
        {{"--scale=17"}, "vgapan: --scale: '17' is not a whole number from 1 to 16"},
        {{"--panning=column"}, "vgapan: --panning: 'column' is not one of frame, line"},
        {{"--terminal-graphics=iterm"},
         "vgapan: --terminal-graphics: 'iterm' is not one of auto, sixel, kitty, blocks"},
        {{"--capture-dir=/nonexistent-vgapan-dir"},
         "vgapan: --capture-dir: directory '/nonexistent-vgapan-dir' does not exist"},
        {{"--capture-dir=/proc"}, "vgapan: --capture-dir: directory '/proc' is not writable"},
    };
    // argv is built here and not by parse, which takes an initializer_list; a vector read from the
    // table cannot be turned into one.
    for (const auto& c : cases) {
        std::vector<std::string> storage{"vgapan"};
        storage.insert(storage.end(), c.args.begin(), c.args.end());
        std::vector<const char*> argv;
        for (const auto& s : storage) argv.push_back(s.c_str());
        std::ostringstream out, err;
        const auto outcome =
            host::parse_options(static_cast<int>(argv.size()), argv.data(), out, err);
        // Names the row in a failure by its first argument. The checks below are all EXPECT, so
        // one failing row does not keep the later ones from running.
        SCOPED_TRACE(c.args.front());
        EXPECT_FALSE(outcome.options);
        EXPECT_EQ(outcome.exit_code, 2);
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
        // rfind with position 0 can match only at the very start, so a result of 0 means the
        // message begins with the program's name. The find above accepts its text anywhere.
        EXPECT_EQ(err.str().rfind("vgapan: ", 0), 0U) << err.str();
        EXPECT_EQ(out.str(), "");
    }
}

TEST(Options, HelpAndVersionGoToStandardOutputWithExitCode0) {
    const Parsed help = parse({"--help"});
    EXPECT_FALSE(help.outcome.options);
    EXPECT_EQ(help.outcome.exit_code, 0);
    for (const char* option :
         {"--display=KIND", "--seed=N", "--frames=N", "--clock=KIND", "--dump-vram=FILE",
          "--dump-state=FILE", "--screenshot=FILE", "--colors=DEPTH", "--terminal-graphics=KIND",
          "--record=FILE", "--record-scale=N", "--trace-io=FILE", "--capture-dir=DIR",
          "--panning=KIND", "--scale=N", "--fullscreen ", "--map ", "-h,--help ", "-V,--version "})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    EXPECT_EQ(help.err, "");

    EXPECT_EQ(parse({"-h"}).out, help.out);
    // Whatever else the line holds.
    EXPECT_EQ(parse({"--help", "--seed=1", "--seed=2"}).out, help.out);
    EXPECT_EQ(parse({"--map=1", "--version"}).outcome.exit_code, 0);
    // After "--" it is not an option.
    EXPECT_EQ(parse({"--", "--help"}).outcome.exit_code, 2);

    const Parsed version = parse({"--version"});
    EXPECT_FALSE(version.outcome.options);
    EXPECT_EQ(version.outcome.exit_code, 0);
    EXPECT_EQ(version.out.rfind(std::string("vgapan ") + VGAPAN_VERSION + "\n", 0), 0U)
        << version.out;
    for (const char* part : {"the vgapan authors", "MIT licence", "Built with ", "window "})
        EXPECT_NE(version.out.find(part), std::string::npos) << part << " in " << version.out;
    EXPECT_EQ(parse({"-V"}).out, version.out);
}

// A help that a reader of an 80-column terminal can take in: no line wider,
// and after the options the keys, every exit code and two examples.
TEST(Options, HelpFitsEightyColumnsAndEndsWithKeysExitCodesAndExamples) {
    const std::string help = parse({"--help"}).out;
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80U) << line;

    const std::size_t options = help.find("Options:");
    const std::size_t keys = help.find("Keys:");
    const std::size_t codes = help.find("Exit codes:");
    const std::size_t examples = help.find("Examples:");
    ASSERT_NE(options, std::string::npos);
    ASSERT_NE(keys, std::string::npos);
    ASSERT_NE(codes, std::string::npos);
    ASSERT_NE(examples, std::string::npos);
    EXPECT_LT(options, keys);
    EXPECT_LT(keys, codes);
    EXPECT_LT(codes, examples);
    for (const char* key : {"Alt+Enter", "Ctrl+F5", "Ctrl+Shift+F5", "Ctrl+Alt+F5",
                            "vgapan-NNNN.png", "vgapan-NNNN.gif", "Ctrl+C", "ends the demo"})
        EXPECT_NE(help.find(key, keys), std::string::npos) << key;
    for (const char* code : {"\n  0 ", "\n  1 ", "\n  2 ", "\n  100 ", "\n  101 ", "\n  255 "})
        EXPECT_NE(help.find(code, codes), std::string::npos) << code;
    std::size_t runs = 0;
    for (std::size_t at = help.find("\n  vgapan", examples); at != std::string::npos;
         at = help.find("vgapan ", at + 1))
        ++runs;
    EXPECT_GE(runs, 2U) << help.substr(examples);
}

TEST(Options, WrappingBreaksAtBlanksAndKeepsLineEnds) {
    // At width 7, "one two" is exactly 7 characters and still fits, so only "three" moves down; at
    // 13 the whole text fits. The 17-letter word is longer than its width of 6 and gets a line to
    // itself, uncut. Runs of blanks shrink to one, and blanks at either end vanish.
    const struct {
        std::string text;
        std::size_t width;
        std::string wrapped;
    } cases[] = {
        {"one two three", 7, "one two\nthree"},
        {"one two three", 13, "one two three"},
        {"a\nb c", 80, "a\nb c"},
        {"short averyverylongword x", 6, "short\naveryverylongword\nx"},
        {"  spaced   out  ", 80, "spaced out"},
        {"", 10, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(host::wrap(c.text, c.width), c.wrapped) << c.text;
}

TEST(Options, OutputFilesAreCheckedButNotCreated) {
    test::TempDir dir;
    const Parsed ok = parse({"--dump-vram=" + dir.file("v.bin"), "--dump-state", dir.file("s.json"),
                             "--screenshot=" + dir.file("shot.png")});
    ASSERT_TRUE(ok.outcome.options) << ok.err;
    EXPECT_EQ(ok.outcome.options->dump_vram, dir.file("v.bin"));
    EXPECT_EQ(ok.outcome.options->dump_state, dir.file("s.json"));
    EXPECT_EQ(ok.outcome.options->screenshot, dir.file("shot.png"));
    // Looked at before the test writes a file of its own, so anything found here would have come
    // from the parser.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

    // The temporary stream closes at the end of this statement. The file serves below as a path
    // component that is not a directory.
    std::ofstream(dir.file("plain")) << "x";
    const struct {
        std::string arg;
        std::string message;
    } refused[] = {
        {"--dump-state=" + dir.file("missing/s.json"), "does not exist"},
        {"--dump-vram=" + dir.path().string(), "is a directory"},
        {"--screenshot=" + dir.file("plain") + "/shot.png", "not a directory"},
    };
    // The rows fail for different reasons: a parent directory that is missing, a target that is
    // itself a directory, and a parent that is an ordinary file.
    for (const auto& r : refused) {
        const Parsed p = parse({r.arg});
        SCOPED_TRACE(r.arg);
        EXPECT_FALSE(p.outcome.options);
        EXPECT_EQ(p.outcome.exit_code, 2);
        EXPECT_NE(p.err.find("cannot write"), std::string::npos) << p.err;
        EXPECT_NE(p.err.find(r.message), std::string::npos) << p.err;
    }

    // Two dumps into one file would leave only the last of them.
    const Parsed same = parse({"--dump-state=" + dir.file("x"), "--screenshot=" + dir.file("./x")});
    // "x" and "./x" differ as text but name one file, which does not exist yet. Comparing the two
    // arguments as strings would let this pair through.
    EXPECT_FALSE(same.outcome.options);
    EXPECT_EQ(same.outcome.exit_code, 2);
    EXPECT_NE(same.err.find("--dump-state and --screenshot name the same file"), std::string::npos)
        << same.err;
}

} // namespace

namespace {

TEST(Options, AnUnwritableDirectoryIsRefused) {
    // No one can make a file in /proc, the superuser included.
    for (const char* option :
         {"--dump-state=", "--dump-vram=", "--screenshot=", "--record=", "--trace-io="}) {
        const Parsed p = parse({option + std::string("/proc/vgapan-out")});
        EXPECT_FALSE(p.outcome.options) << option;
        EXPECT_EQ(p.outcome.exit_code, 2) << option;
        EXPECT_NE(p.err.find("directory '/proc' is not writable"), std::string::npos) << p.err;
    }
    // A directory without write permission, where permissions bind.
    if (::geteuid() == 0) return;
    test::TempDir dir;
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_read |
                                                 std::filesystem::perms::owner_exec);
    const Parsed p = parse({"--dump-state=" + dir.file("s.json")});
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
    EXPECT_FALSE(p.outcome.options);
    EXPECT_EQ(p.outcome.exit_code, 2);
    EXPECT_NE(p.err.find("is not writable"), std::string::npos) << p.err;
}

} // namespace
