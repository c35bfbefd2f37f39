// The host's command-line options. They configure only the emulated machine
// and the host around it; the demo's own settings come from its dialogue.
#pragma once

#include "host/app/colour_depth.h"

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace host {

// When a new pel panning value reaches the screen (see docs/window.md).
enum class PanningKind { Frame, Line };

inline constexpr int LARGEST_WINDOW_SCALE = 16;
inline constexpr int LARGEST_RECORD_SCALE = 8; // --record-scale

inline constexpr int EXIT_USAGE = 2;

struct Options {
    DisplayKind display = DisplayKind::Auto;
    std::optional<std::uint64_t> seed;
    std::optional<std::uint64_t> frames;
    std::optional<ClockKind> clock; // unset: the back-end's default
    std::optional<std::string> dump_vram;
    std::optional<std::string> dump_state;
    std::optional<std::string> screenshot;
    std::optional<ColourDepth> colours; // --colors for the terminal display; unset: from TERM
    TerminalGraphics terminal_graphics = TerminalGraphics::Auto; // --terminal-graphics
    std::optional<std::string> record; // --record: an animated GIF of the frames
    int record_scale = 1;
    std::optional<std::string> trace_io;      // --trace-io: one line per port access
    std::optional<std::string> capture_dir;   // --capture-dir for the host keys' files; unset: "."
    PanningKind panning = PanningKind::Frame; // --panning
    std::optional<int> scale; // --scale for the window; unset: the largest that fits
    bool fullscreen = false;  // --fullscreen
    bool map = false;         // --map: the virtual screen beside the picture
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
const char* clock_name(ClockKind kind);
const char* panning_name(PanningKind kind);
const char* terminal_graphics_name(TerminalGraphics kind);

} // namespace host
