// The options of the terminal display and the recording: --colors,
// --terminal-graphics, --record, --record-scale.
#include "host/app/options.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Keeps only what the tests here check. Text written to standard output is dropped, so this helper
// does not suit a test of help or version.
struct Parsed {
    std::optional<host::Options> options;
    int exit_code = 0;
    std::string err;
};

// Takes a vector, so a table row's args can be passed as they are, and parse({}) gives a line with
// just the program's name. storage is filled before the first c_str(), since growing it could
// leave earlier pointers dangling.
Parsed parse(const std::vector<std::string>& args) {
    std::vector<std::string> storage{"vgapan"};
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<const char*> argv;
    for (const auto& s : storage) argv.push_back(s.c_str());
    std::ostringstream out, err;
    const host::ParseOutcome o =
        host::parse_options(static_cast<int>(argv.size()), argv.data(), out, err);
    return {o.options, o.exit_code, err.str()};
}

TEST(TerminalOptions, ColoursAndRecordingAreTakenAsGiven) {
    test::TempDir dir;
    const Parsed defaults = parse({});
    ASSERT_TRUE(defaults.options);
    // Without --colors no depth is chosen at all, which is kept apart from the three named depths.
    // The recording's scale is 1 even when there is no recording.
    EXPECT_FALSE(defaults.options->colours);
    EXPECT_EQ(defaults.options->terminal_graphics, host::TerminalGraphics::Auto);
    EXPECT_FALSE(defaults.options->record);
    EXPECT_EQ(defaults.options->record_scale, 1);

    // The names are matched as words, not as a number of colours: 256 and 16 are accepted, but 8
    // is refused in the next test.
    const std::pair<const char*, host::ColourDepth> depths[] = {
        {"24bit", host::ColourDepth::TrueColour},
        {"256", host::ColourDepth::Palette256},
        {"16", host::ColourDepth::Ansi16},
    };
    for (const auto& [name, depth] : depths) {
        const Parsed p = parse({std::string("--colors=") + name});
        ASSERT_TRUE(p.options) << p.err;
        EXPECT_EQ(p.options->colours, depth);
    }

    const std::pair<const char*, host::TerminalGraphics> graphics[] = {
        {"auto", host::TerminalGraphics::Auto},
        {"sixel", host::TerminalGraphics::Sixel},
        {"kitty", host::TerminalGraphics::Kitty},
        {"blocks", host::TerminalGraphics::Blocks},
    };
    for (const auto& [name, kind] : graphics) {
        // Here the value is a word of its own, where the loop above joins it with '='.
        const Parsed p = parse({"--terminal-graphics", name});
        ASSERT_TRUE(p.options) << p.err;
        EXPECT_EQ(p.options->terminal_graphics, kind);
    }

    // The two options go together: --record-scale without --record is refused.
    const Parsed r = parse({"--record", dir.file("a.gif"), "--record-scale=8"});
    ASSERT_TRUE(r.options) << r.err;
    EXPECT_EQ(r.options->record, dir.file("a.gif"));
    EXPECT_EQ(r.options->record_scale, 8);
    EXPECT_TRUE(dir.entries().empty()); // nothing is created before the run
}

TEST(TerminalOptions, BadValuesAreRefusedWithTheOptionsName) {
    test::TempDir dir;
    struct Case {
        std::vector<std::string> args;
        const char* named; // the option the message names
    };
    // The bad scales come with a usable --record, so the scale alone is at fault. In the row
    // --record-scale=3 the number is fine and the missing --record is the error. Sixel with a
    // capital fails because case counts. The last row sends two outputs to one path.
    const Case cases[] = {
        {{"--colors=8"}, "--colors"},
        {{"--colors=truecolor"}, "--colors"},
        {{"--colors="}, "--colors"},
        {{"--terminal-graphics=iterm"}, "--terminal-graphics"},
        {{"--terminal-graphics=Sixel"}, "--terminal-graphics"},
        {{"--terminal-graphics"}, "--terminal-graphics"},
        {{"--record=" + dir.file("a.gif"), "--record-scale=0"}, "--record-scale"},
        {{"--record=" + dir.file("a.gif"), "--record-scale=-1"}, "--record-scale"},
        {{"--record-scale=3"}, "--record-scale"},
        {{"--record=" + dir.file("no/such/dir/a.gif")}, "--record"},
        {{"--record=" + dir.file("x"), "--dump-state=" + dir.file("x")}, "--record"},
    };
    for (const Case& c : cases) {
        // Traces the last argument, because two rows begin with the same --record value and differ
        // only after it.
        SCOPED_TRACE(c.args.back());
        const Parsed p = parse(c.args);
        EXPECT_FALSE(p.options);
        EXPECT_EQ(p.exit_code, host::EXIT_USAGE);
        EXPECT_NE(p.err.find(c.named), std::string::npos) << p.err;
    }
}

TEST(TerminalOptions, DepthNamesAreTheColoursValues) {
    using host::ColourDepth;
    for (const ColourDepth d :
         {ColourDepth::TrueColour, ColourDepth::Palette256, ColourDepth::Ansi16})
        EXPECT_EQ(host::parse_colour_depth(host::colour_depth_name(d)), d);
    EXPECT_FALSE(host::parse_colour_depth("8"));
    EXPECT_FALSE(host::parse_colour_depth("truecolor"));
    EXPECT_FALSE(host::parse_colour_depth(""));
}

} // namespace
