// The host's command-line options. They configure only the emulated machine
// and the host around it; the demo's own settings come from its dialogue.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

namespace host {

enum class DisplayKind { Auto, Window, Terminal, None };
enum class ClockKind { Real, Virtual };

inline constexpr int EXIT_USAGE = 2;

struct Options {
    DisplayKind display = DisplayKind::Auto;
    std::optional<std::uint64_t> seed;
    std::optional<std::uint64_t> frames;
    std::optional<ClockKind> clock; // unset: the back-end's default
    std::optional<std::string> dump_vram;
    std::optional<std::string> dump_state;
    std::optional<std::string> screenshot;
};

struct ParseOutcome {
    std::optional<Options> options; // set when the program is to run
    int exit_code = 0;              // otherwise: 0 after --help/--version, EXIT_USAGE on errors
};

// Parses argv. Help and version text go to `out`, error messages to `err`.
// Output paths are checked here too, so that a run that cannot write its
// dumps is refused before anything else happens.
ParseOutcome parse_options(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

const char* display_name(DisplayKind kind);

} // namespace host
