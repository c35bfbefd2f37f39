/*
 * Turns the command line into an Options value, or into an exit code when nothing is to be run. It
 * works in two stages: parse_options declares the options to CLI11, which merely collects their
 * texts in a RawOptions, and interpret then checks and converts those texts, so that bad values
 * are reported in the program's own words. Requests for help or the version leave before the
 * second stage. Problems go to the error stream and give EXIT_USAGE.
 */
#include "host/app/options.h"

#include "host/app/argument_check.h"
#include "host/posix/output_file.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <ostream>
#include <string_view>
#include <utility>
#include <vector>

namespace host {
namespace {

// A whole number from 0 to 2^64 - 1, digits only: no sign, no blanks.
std::optional<std::uint64_t> parse_count(std::string_view text) {
    std::uint64_t value = 0;
    const char* const end = text.data() + text.size();
    // The empty test has to come first, since front() on an empty view is undefined.
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character it can't use, so "12x" ends before the x and is
    // refused. 18446744073709551616, one above the largest value, comes back as an error and
    // doesn't wrap to 0.
    if (error != std::errc{} || stop != end) return std::nullopt;
    return value;
}

// Names match exactly, case included. The list in interpret's message is written out by hand and
// has to follow this table.
std::optional<DisplayKind> parse_display(std::string_view text) {
    static constexpr std::pair<std::string_view, DisplayKind> names[] = {
        {"auto", DisplayKind::Auto},
        {"window", DisplayKind::Window},
        {"terminal", DisplayKind::Terminal},
        {"none", DisplayKind::None},
    };
    for (const auto& [name, kind] : names)
        if (text == name) return kind;
    return std::nullopt;
}

// No word stands for the default; leaving --clock out keeps the option's field empty.
std::optional<ClockKind> parse_clock(std::string_view text) {
    if (text == "real") return ClockKind::Real;
    if (text == "virtual") return ClockKind::Virtual;
    return std::nullopt;
}

// The texts as typed. An empty optional means the option was not given, which interpret treats
// differently from one given with an empty text.
struct RawOptions {
    std::optional<std::string> display, seed, frames, clock;
    std::optional<std::string> dump_vram, dump_state, screenshot;
    std::optional<std::string> colors, record, record_scale;
    std::optional<std::string> panning, scale;
    std::optional<std::string> terminal_graphics;
    bool fullscreen = false;
    bool map = false;
};

// Turns the strings CLI11 collected into options; the first problem found is
// reported as "--option: what is wrong".
std::optional<Options> interpret(const RawOptions& raw, std::string& problem) {
    // Texts not given leave the defaults of Options in place. Problems are found in the order of
    // the checks below, not that of the command line: `--scale=0 --seed=x` reports --seed.
    Options options;
    if (raw.display) {
        const auto kind = parse_display(*raw.display);
        if (!kind) {
            problem =
                "--display: '" + *raw.display + "' is not one of auto, window, terminal, none";
            return std::nullopt;
        }
        options.display = *kind;
    }
    if (raw.seed) {
        // The text is known to be present here, so an empty result can only mean that it was
        // refused.
        options.seed = parse_count(*raw.seed);
        if (!options.seed) {
            problem =
                "--seed: '" + *raw.seed + "' is not a whole number from 0 to 18446744073709551615";
            return std::nullopt;
        }
    }
    if (raw.frames) {
        options.frames = parse_count(*raw.frames);
        if (!options.frames) {
            problem = "--frames: '" + *raw.frames +
                      "' is not a whole number from 0 to 18446744073709551615";
            return std::nullopt;
        }
    }
    if (raw.clock) {
        options.clock = parse_clock(*raw.clock);
        if (!options.clock) {
            problem = "--clock: '" + *raw.clock + "' is not one of real, virtual";
            return std::nullopt;
        }
    }

    if (raw.colors) {
        options.colours = parse_colour_depth(*raw.colors);
        if (!options.colours) {
            problem = "--colors: '" + *raw.colors + "' is not one of 24bit, 256, 16";
            return std::nullopt;
        }
    }
    if (raw.record_scale) {
        const auto scale = parse_count(*raw.record_scale);
        // The range is tested on the 64-bit count, before the cast to int: 4294967297 is refused
        // here, where the cast alone could make 1 of it.
        if (!scale || *scale < 1 || *scale > LARGEST_RECORD_SCALE) {
            problem = "--record-scale: '" + *raw.record_scale +
                      "' is not a whole number from 1 to " + std::to_string(LARGEST_RECORD_SCALE);
            return std::nullopt;
        }
        // Checked after the number, so `--record-scale=0` without --record is told about the
        // range.
        if (!raw.record) {
            problem = "--record-scale: there is no --record to scale";
            return std::nullopt;
        }
        options.record_scale = static_cast<int>(*scale);
    }

    if (raw.panning) {
        if (*raw.panning == "frame") {
            options.panning = PanningKind::Frame;
        } else if (*raw.panning == "line") {
            options.panning = PanningKind::Line;
        } else {
            problem = "--panning: '" + *raw.panning + "' is not one of frame, line";
            return std::nullopt;
        }
    }
    // Nothing here ties the scale to the window display: with `--display=none` it is still checked
    // and stored.
    if (raw.scale) {
        const auto scale = parse_count(*raw.scale);
        if (!scale || *scale < 1 || *scale > LARGEST_WINDOW_SCALE) {
            problem = "--scale: '" + *raw.scale + "' is not a whole number from 1 to " +
                      std::to_string(LARGEST_WINDOW_SCALE);
            return std::nullopt;
        }
        options.scale = static_cast<int>(*scale);
    }
    if (raw.terminal_graphics) {
        const auto graphics = parse_terminal_graphics(*raw.terminal_graphics);
        if (!graphics) {
            problem = "--terminal-graphics: '" + *raw.terminal_graphics +
                      "' is not one of auto, sixel, kitty, blocks";
            return std::nullopt;
        }
        options.terminal_graphics = *graphics;
    }
    options.fullscreen = raw.fullscreen;
    options.map = raw.map;

    // Pointers to the optionals, so that the loop can tell files not asked for. The order of the
    // table decides which option a message names first.
    const std::pair<const char*, const std::optional<std::string>*> files[] = {
        {"--dump-vram", &raw.dump_vram},
        {"--dump-state", &raw.dump_state},
        {"--screenshot", &raw.screenshot},
        {"--record", &raw.record},
    };
    for (std::size_t i = 0; i < std::size(files); ++i) {
        const auto& [name, path] = files[i];
        // One star reaches the optional, two reach the path inside it.
        if (!*path) continue;
        if (const auto why = output_path_problem(**path)) {
            problem = std::string(name) + ": cannot write '" + **path + "': " + *why;
            return std::nullopt;
        }
        // Comparing each file only with those before it covers every pair once, at most 0 + 1 + 2
        // + 3 = 6 comparisons. The earlier path has already passed its own check by then.
        // `--record=a --dump-vram=a` is reported as "--dump-vram and --record", in table order.
        for (std::size_t j = 0; j < i; ++j) {
            const auto& [other_name, other] = files[j];
            if (*other && same_output_file(**other, **path)) {
                problem = std::string(other_name) + " and " + name + " name the same file '" +
                          **path + "'";
                return std::nullopt;
            }
        }
    }
    options.dump_vram = raw.dump_vram;
    options.dump_state = raw.dump_state;
    options.screenshot = raw.screenshot;
    options.record = raw.record;
    return options;
}

} // namespace

// Gives back the names parse_display accepts, so the two have to change together.
const char* display_name(DisplayKind kind) {
    switch (kind) {
    case DisplayKind::Auto:
        return "auto";
    case DisplayKind::Window:
        return "window";
    case DisplayKind::Terminal:
        return "terminal";
    case DisplayKind::None:
        return "none";
    }
    return "?";
}

// An unknown name gives an empty result and leaves the message to the caller; interpret spells out
// the accepted names itself, so a new one must be added there too.
std::optional<TerminalGraphics> parse_terminal_graphics(std::string_view text) {
    static constexpr std::pair<std::string_view, TerminalGraphics> names[] = {
        {"auto", TerminalGraphics::Auto},
        {"sixel", TerminalGraphics::Sixel},
        {"kitty", TerminalGraphics::Kitty},
        {"blocks", TerminalGraphics::Blocks},
    };
    for (const auto& [name, graphics] : names)
        if (text == name) return graphics;
    return std::nullopt;
}

// Every path yields either options with code 0 or no options and the code to exit with.
ParseOutcome parse_options(int argc, const char* const* argv, std::ostream& out,
                           std::ostream& err) {
    CLI::App app{"vgapan: VGA hardware panning demonstration on an emulated PC.\n"
                 "Run without options it is exactly the demonstration; the options configure\n"
                 "only the emulated machine and the host.",
                 "vgapan"};
    // Like the help flag, this makes parse() throw a CLI::Success, which is caught below.
    app.set_version_flag("--version", std::string("vgapan ") + VGAPAN_VERSION,
                         "Print the version and exit");
    app.set_help_flag("-h,--help", "Print this help and exit");
    // Words it has no use for are reported in vgapan's own terms below.
    app.allow_extras();

    // add_option keeps references to these fields and parse() writes through them, so this object
    // has to live until parsing is done.
    RawOptions raw;
    // The fields are strings, so CLI11 has no number or name to check: `--seed=abc` gets through
    // parse() and is refused by interpret.
    app.add_option("--display", raw.display,
                   "Where the emulated display is shown: auto (default), window, terminal, none")
        ->type_name("KIND");
    app.add_option("--seed", raw.seed,
                   "Seed the random numbers with N (0 to 2^64-1) instead of the time of day")
        ->type_name("N");
    app.add_option("--frames", raw.frames, "End the demo after N frames, as a key press would")
        ->type_name("N");
    app.add_option("--clock", raw.clock,
                   "real (default for window and terminal) or virtual: as fast as possible "
                   "(default for none)")
        ->type_name("KIND");
    app.add_option("--dump-vram", raw.dump_vram,
                   "When the demo has ended: the four planes of video memory, plane 0 first")
        ->type_name("FILE");
    app.add_option("--dump-state", raw.dump_state,
                   "When the demo has ended: mode, view and slugs as JSON")
        ->type_name("FILE");
    app.add_option("--screenshot", raw.screenshot,
                   "When the demo has ended: the last displayed frame as a 16-colour PNG")
        ->type_name("FILE");
    app.add_option("--colors", raw.colors,
                   "Colours of the terminal display: 24bit, 256 or 16 (default: from COLORTERM "
                   "and TERM)")
        ->type_name("DEPTH");
    app.add_option("--record", raw.record,
                   "An animated GIF of the displayed frames, 50 images a second of emulated time")
        ->type_name("FILE");
    app.add_option("--record-scale", raw.record_scale,
                   "Enlarge each recorded pixel N times (1 to 8, default 1)")
        ->type_name("N");

    app.add_option("--terminal-graphics", raw.terminal_graphics,
                   "Terminal display: auto (default: sixel or kitty graphics where the "
                   "terminal answers that it has them, else blocks), sixel, kitty, or blocks "
                   "(half-block characters)")
        ->type_name("KIND");

    app.add_option("--panning", raw.panning,
                   "When a new pel panning value is shown: frame (default: with the start "
                   "address, once a frame) or line (from the next scan line, as many real "
                   "cards did)")
        ->type_name("KIND");
    app.add_option("--scale", raw.scale,
                   "Window: show the picture N times its 4:3 size (1 to 16; default: the "
                   "largest that fits the screen)")
        ->type_name("N");
    app.add_flag("--fullscreen", raw.fullscreen, "Window: desktop fullscreen");
    app.add_flag("--map", raw.map,
                 "Window: the whole virtual screen beside the picture, the visible part outlined");

    // CLI11 wants mutable strings it may keep pointers into.
    std::vector<std::string> storage(argv, argv + argc);
    // These point into the strings of storage, which must not grow or be changed while args is in
    // use.
    std::vector<char*> args;
    for (auto& s : storage) args.push_back(s.data());

    const auto usage_error = [&](const std::string& problem) {
        err << "vgapan: " << problem << "\nRun 'vgapan --help' for the options.\n";
        return ParseOutcome{std::nullopt, EXIT_USAGE};
    };
    static constexpr std::string_view FLAGS[] = {"--fullscreen", "--map", "--help", "--version"};
    // Skips the program's name; with an argc of 0 there is none, and the range stays empty.
    const auto first_word = storage.begin() + (storage.empty() ? 0 : 1);
    const std::span<const std::string> words(first_word, storage.end());
    // Help and the version are given whatever else the line holds: the
    // first of them asked for is all that is parsed.
    const auto options_end = std::find(first_word, storage.end(), "--");
    // Only whole words before "--" count: `--seed=--help` is no request for help, while `--seed
    // --help` is one.
    const auto asked = std::find_if(first_word, options_end, [](const std::string& w) {
        return w == "-h" || w == "--help" || w == "--version";
    });
    if (asked != options_end) {
        // Keeps the program's name and adds just the request, so `vgapan --seed=x --help` is
        // parsed as `vgapan --help` and the bad seed goes unmentioned. A word was found, so args
        // has at least one element to keep.
        args.resize(1);
        args.push_back(asked->data());
    } else if (const auto problem = argument_problem(words, FLAGS)) {
        return usage_error(*problem);
    }
    try {
        app.parse(static_cast<int>(args.size()), args.data());
    } catch (const CLI::Success& e) { // --help, --version
        // Success is itself a ParseError, as is ArgumentMismatch, so both handlers have to stand
        // before the general one. exit() prints the help or version text and returns 0.
        return {std::nullopt, app.exit(e, out, err)};
    } catch (const CLI::ArgumentMismatch& e) {
        // The one left once repeats are refused above: a value missing.
        const std::string what = e.what();
        // Keeps the part up to the first colon: a message that starts with "--seed:" becomes
        // "--seed: needs a value".
        return usage_error(what.substr(0, what.find(':')) + ": needs a value");
    } catch (const CLI::ParseError& e) {
        return usage_error(e.what());
    }
    // "--" only ends the options; vgapan has nothing to take after it.
    bool after_options = false;
    // allow_extras() makes CLI11 leave unused words here and not throw. The first "--" is passed
    // over; whatever else turns up ends the run, a second "--" included. In `-- --map` the last
    // word is therefore reported as a plain word, not as a missing option.
    for (const std::string& word : app.remaining()) {
        if (word == "--" && !after_options)
            after_options = true;
        else
            return usage_error(unused_argument_problem(word, after_options));
    }

    std::string problem;
    // Reached only with no stray words left, so these are reported before any bad value.
    auto options = interpret(raw, problem);
    if (!options) {
        // Same prefix and exit code as usage_error, without its hint about --help.
        err << "vgapan: " << problem << '\n';
        return {std::nullopt, EXIT_USAGE};
    }
    return {std::move(options), 0};
}

} // namespace host
