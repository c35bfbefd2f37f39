// What a display back-end is asked for and what it asks of the run: the
// names the options parse into and the back-ends are built from.
#pragma once

namespace host {

enum class DisplayKind { Auto, Window, Terminal, None };
enum class ClockKind { Real, Virtual };
// The colour depths the terminal display can be told to use (--colors).
enum class ColourDepth { TrueColour, Palette256, Ansi16 };
// How the terminal display draws: asked of the terminal (auto), sixel or
// kitty graphics (true pixels), or half-block characters.
enum class TerminalGraphics { Auto, Sixel, Kitty, Blocks };

} // namespace host
