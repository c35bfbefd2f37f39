#include "host/app/options.h"

#include "host/app/argument_check.h"
#include "host/app/help_text.h"
#include "host/app/option_values.h"
#include "host/posix/output_file.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <ostream>
#include <span>
#include <utility>
#include <vector>

namespace host {
namespace {

constexpr std::uint64_t LARGEST_COUNT = std::numeric_limits<std::uint64_t>::max();

constexpr std::array DISPLAYS{DisplayKind::Auto, DisplayKind::Window, DisplayKind::Terminal,
                              DisplayKind::None};
constexpr std::array CLOCKS{ClockKind::Real, ClockKind::Virtual};
constexpr std::array PANNINGS{PanningKind::Frame, PanningKind::Line};
constexpr std::array COLOUR_DEPTHS{ColourDepth::TrueColour, ColourDepth::Palette256,
                                   ColourDepth::Ansi16};
constexpr std::array TERMINAL_GRAPHICS{TerminalGraphics::Auto, TerminalGraphics::Sixel,
                                       TerminalGraphics::Kitty, TerminalGraphics::Blocks};

// Adds options to the app, each stored typed into its Options field once
// its validator has passed it. Output files are remembered, so that two of
// them naming one file can be refused.
class OptionAdder {
public:
    explicit OptionAdder(CLI::App& app) : app_(app) {}

    template <typename T>
    CLI::Option* value(const char* name, T& target, const char* type, const char* help) {
        return app_.add_option(name, target, help)->type_name(type);
    }
    // An option that is unset unless given.
    template <typename T>
    CLI::Option* value(const char* name, std::optional<T>& target, const char* type,
                       const char* help) {
        return app_
            .add_option_function<T>(
                name, [&target](const T& v) { target = v; }, help)
            ->type_name(type);
    }
    CLI::Option* flag(const char* name, bool& target, const char* help) {
        return app_.add_flag(name, target, help)
            ->multi_option_policy(CLI::MultiOptionPolicy::Throw);
    }
    CLI::Option* output_file(const char* name, std::optional<std::string>& target,
                             const char* help) {
        files_.emplace_back(name, &target);
        return value(name, target, "FILE", help)->check(writable_file());
    }

    // Two output files that are one, which would leave only the last written.
    std::optional<std::string> same_file_problem() const {
        for (std::size_t i = 0; i < files_.size(); ++i) {
            for (std::size_t j = 0; j < i; ++j) {
                const auto& [name, path] = files_[i];
                const auto& [other_name, other] = files_[j];
                if (*path && *other && same_output_file(**other, **path))
                    return std::string(other_name) + " and " + name + " name the same file '" +
                           **path + "'";
            }
        }
        return std::nullopt;
    }

private:
    CLI::App& app_;
    std::vector<std::pair<const char*, const std::optional<std::string>*>> files_;
};

// Every option, in the order --help lists them. Adding one is a field in
// Options and a line here.
void add_options(OptionAdder& add, Options& o) {
    add.value("--display", o.display, "KIND",
              "Where the emulated display is shown: auto (default), window, terminal or none")
        ->transform(one_of(DISPLAYS, display_name));
    add.value("--seed", o.seed, "N",
              "Seed the random numbers with N (0 to 2^64-1) instead of the time of day")
        ->check(whole_number(0, LARGEST_COUNT));
    add.value("--frames", o.frames, "N", "End the demo after N frames, as a key press would")
        ->check(whole_number(0, LARGEST_COUNT));
    add.value("--clock", o.clock, "KIND",
              "real (the default for window and terminal) or virtual: as fast as possible (the "
              "default for none)")
        ->transform(one_of(CLOCKS, clock_name));
    add.output_file("--dump-vram", o.dump_vram,
                    "When the demo has ended: the four planes of video memory, plane 0 first");
    add.output_file("--dump-state", o.dump_state,
                    "When the demo has ended: mode, view and slugs as JSON");
    add.output_file("--screenshot", o.screenshot,
                    "When the demo has ended: the last displayed frame as a 16-colour PNG");
    add.value("--colors", o.colours, "DEPTH",
              "Colours of the terminal display: 24bit, 256 or 16 (default: from COLORTERM and "
              "TERM)")
        ->transform(one_of(COLOUR_DEPTHS, colour_depth_name));
    add.value("--terminal-graphics", o.terminal_graphics, "KIND",
              "How the terminal display draws: auto (default: the best the terminal answers "
              "to), sixel, kitty or blocks (coloured half-block characters)")
        ->transform(one_of(TERMINAL_GRAPHICS, terminal_graphics_name));
    CLI::Option* record = add.output_file(
        "--record", o.record,
        "An animated GIF of the displayed frames, 50 images a second of emulated time");
    add.value("--record-scale", o.record_scale, "N",
              "Enlarge each recorded pixel N times (1 to 8, default 1)")
        ->check(whole_number(1, LARGEST_RECORD_SCALE))
        ->needs(record);
    add.output_file("--trace-io", o.trace_io,
                    "One line per port access the program makes, as it runs: the frame it came "
                    "before, the port, in or out, and the byte (\"120 3D4h out 0Ch\")");
    add.value("--capture-dir", o.capture_dir, "DIR",
              "Where Ctrl+F5 and Ctrl+Shift+F5 save their files (default: the current "
              "directory)")
        ->check(writable_directory());
    add.value("--panning", o.panning, "KIND",
              "When a new pel panning value is shown: frame (default: with the start address, "
              "once a frame) or line (from the next scan line, as many real cards did)")
        ->transform(one_of(PANNINGS, panning_name));
    add.value("--scale", o.scale, "N",
              "Window: show the picture N times its 4:3 size (1 to 16; default: the largest "
              "that fits the screen)")
        ->check(whole_number(1, LARGEST_WINDOW_SCALE));
    add.flag("--fullscreen", o.fullscreen, "Window: desktop fullscreen");
    add.flag("--map", o.map,
             "Window: the whole virtual screen beside the picture, the visible part outlined");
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

const char* clock_name(ClockKind kind) {
    return kind == ClockKind::Real ? "real" : "virtual";
}

const char* panning_name(PanningKind kind) {
    return kind == PanningKind::Frame ? "frame" : "line";
}

const char* terminal_graphics_name(TerminalGraphics kind) {
    switch (kind) {
    case TerminalGraphics::Auto:
        return "auto";
    case TerminalGraphics::Sixel:
        return "sixel";
    case TerminalGraphics::Kitty:
        return "kitty";
    case TerminalGraphics::Blocks:
        return "blocks";
    }
    return "?";
}

ParseOutcome parse_options(int argc, const char* const* argv, std::ostream& out,
                           std::ostream& err) {
    CLI::App app{"vgapan shows VGA hardware panning on an emulated PC. Run without options it is "
                 "exactly the demonstration; the options configure only the emulated machine "
                 "and the host.",
                 "vgapan"};
    app.formatter(std::make_shared<HelpFormatter>());
    app.description(wrap(app.get_description(), HELP_WIDTH) + "\n");
    app.footer(help_footer());
    app.set_version_flag("-V,--version", version_text(),
                         "Print the version, the licence and how vgapan was built, and exit");
    app.set_help_flag("-h,--help", "Print this help and exit");
    // Words it has no use for are reported in vgapan's own terms below.
    app.allow_extras();

    Options options;
    OptionAdder add(app);
    add_options(add, options);

    // CLI11 wants mutable strings it may keep pointers into.
    std::vector<std::string> storage(argv, argv + argc);
    std::vector<char*> args;
    for (auto& s : storage) args.push_back(s.data());

    const auto usage_error = [&](const std::string& problem) {
        err << "vgapan: " << problem << "\nRun 'vgapan --help' for the options.\n";
        return ParseOutcome{std::nullopt, EXIT_USAGE};
    };
    const auto first_word = storage.begin() + (storage.empty() ? 0 : 1);
    const std::span<const std::string> words(first_word, storage.end());
    // Help and the version are given whatever else the line holds: the
    // first of them asked for is all that is parsed.
    const auto options_end = std::find(first_word, storage.end(), "--");
    const auto asked = std::find_if(first_word, options_end, [](const std::string& w) {
        return w == "-h" || w == "--help" || w == "-V" || w == "--version";
    });
    if (asked != options_end) {
        args.resize(1);
        args.push_back(asked->data());
    } else if (const auto problem = argument_problem(words, app)) {
        return usage_error(*problem);
    }
    try {
        app.parse(static_cast<int>(args.size()), args.data());
    } catch (const CLI::Success& e) { // --help, --version
        return {std::nullopt, app.exit(e, out, err)};
    } catch (const CLI::ArgumentMismatch& e) {
        return usage_error(mismatch_problem(e, app));
    } catch (const CLI::ParseError& e) {
        return usage_error(e.what());
    }
    // "--" only ends the options; vgapan has nothing to take after it.
    bool after_options = false;
    for (const std::string& word : app.remaining()) {
        if (word == "--" && !after_options)
            after_options = true;
        else
            return usage_error(unused_argument_problem(word, after_options));
    }
    if (const auto problem = add.same_file_problem()) return usage_error(*problem);
    return {std::move(options), 0};
}

} // namespace host
