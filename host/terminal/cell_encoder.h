// The half-block picture's update for the terminal: only the cells that
// changed since the last one, each colour code sent only when the colour
// changes, the whole update bracketed by synchronized-update marks so the
// terminal shows it at once.
#pragma once

#include "host/terminal/cells.h"
#include "host/terminal/colour.h"
#include "host/terminal/layout.h"
#include "host/terminal/synchronized_update.h"

#include <optional>
#include <string>

namespace host {

// The terminal's current colours, as far as the encoder knows them.
struct Pen {
    std::optional<TerminalColour> foreground;
    std::optional<TerminalColour> background;
};

// Appends one cell at the cursor: an upper or lower half block, a full block
// or a space, whichever needs the fewest colour changes from `pen`.
void append_cell(std::string& out, const Cell& cell, Pen& pen, ColourDepth depth);

class CellEncoder {
public:
    explicit CellEncoder(ColourDepth depth) : depth_(depth) {}

    // The terminal no longer shows what was sent (a mode set, a resize, a
    // write that failed half way): the next frame clears and draws all.
    void invalidate() { valid_ = false; }

    // Appends the update from the shown grid to `grid`, drawn at `layout` on a
    // terminal `terminal_columns` wide. Appends nothing when nothing changed.
    void encode(const CellGrid& grid, const PictureLayout& layout, int terminal_columns,
                std::string& out);

    ColourDepth depth() const { return depth_; }
    // Whether the last update that sent anything cleared and drew everything.
    bool last_was_full() const { return last_was_full_; }

private:
    void move_to(int row, int column, const CellGrid& grid, std::string& out);

    ColourDepth depth_;
    bool valid_ = false;
    bool last_was_full_ = false;
    CellGrid shown_;
    PictureLayout shown_layout_;
    Pen pen_;
    int terminal_columns_ = 0;
    int cursor_row_ = -1; // terminal cell of the cursor, -1 when unknown
    int cursor_column_ = -1;
    std::string scratch_;
};

} // namespace host
