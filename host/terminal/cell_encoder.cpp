#include "host/terminal/cell_encoder.h"

#include <charconv>

namespace host {
namespace {

constexpr char UPPER_HALF_BLOCK[] = "\xE2\x96\x80"; // U+2580
constexpr char LOWER_HALF_BLOCK[] = "\xE2\x96\x84"; // U+2584

// The cursor moves this few cells at most by rewriting the cells in between,
// when that is shorter than a cursor movement.
constexpr int LONGEST_REWRITTEN_GAP = 4;

void append_number(std::string& out, int value) {
    char digits[12];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    (void)error;
    out.append(digits, end);
}

void set_pen(std::string& out, Pen& pen, std::optional<TerminalColour> foreground,
             std::optional<TerminalColour> background, ColourDepth depth) {
    const bool new_foreground = foreground && pen.foreground != foreground;
    const bool new_background = background && pen.background != background;
    if (!new_foreground && !new_background) return;
    out += "\x1b[";
    if (new_foreground) {
        append_foreground(out, *foreground, depth);
        pen.foreground = foreground;
    }
    if (new_background) {
        if (new_foreground) out += ';';
        append_background(out, *background, depth);
        pen.background = background;
    }
    out += 'm';
}

} // namespace

void append_cell(std::string& out, const Cell& cell, Pen& pen, ColourDepth depth) {
    if (cell.top == cell.bottom) {
        // One colour: always a space in that background. A full block in the
        // foreground colour would be shorter at times, but many fonts draw it
        // a pixel short of the cell, and the background left from an earlier
        // cell then shows through as a seam.
        set_pen(out, pen, std::nullopt, cell.top, depth);
        out += ' ';
        return;
    }
    const int upper_changes = (pen.foreground != cell.top) + (pen.background != cell.bottom);
    const int lower_changes = (pen.foreground != cell.bottom) + (pen.background != cell.top);
    if (lower_changes < upper_changes) {
        set_pen(out, pen, cell.bottom, cell.top, depth);
        out += LOWER_HALF_BLOCK;
    } else {
        set_pen(out, pen, cell.top, cell.bottom, depth);
        out += UPPER_HALF_BLOCK;
    }
}

void CellEncoder::encode(const CellGrid& grid, const PictureLayout& layout, int terminal_columns,
                         std::string& out) {
    const bool redraw = !valid_ || layout != shown_layout_ || grid.columns != shown_.columns ||
                        grid.rows != shown_.rows || terminal_columns != terminal_columns_;
    const std::size_t start = out.size();
    out += BEGIN_SYNCHRONIZED_UPDATE;
    const std::size_t body = out.size();
    if (redraw) {
        // Cleared in the default colours: outside the picture the terminal
        // keeps its own background.
        out += "\x1b[0m\x1b[2J";
        pen_ = {};
        cursor_row_ = -1;
        cursor_column_ = -1;
    }
    shown_layout_ = layout;
    terminal_columns_ = terminal_columns;

    for (int r = 0; r < grid.rows; ++r) {
        for (int c = 0; c < grid.columns; ++c) {
            const Cell& cell = grid.at(c, r);
            if (!redraw && cell == shown_.at(c, r)) continue;
            move_to(layout.top + r, layout.left + c, grid, out);
            append_cell(out, cell, pen_, depth_);
            ++cursor_column_;
            // Without line wrap the cursor stays on the last column.
            if (cursor_column_ >= terminal_columns_) cursor_column_ = -1;
        }
    }

    if (out.size() == body) {
        out.resize(start);
    } else {
        out += END_SYNCHRONIZED_UPDATE;
        last_was_full_ = redraw;
    }
    shown_ = grid;
    valid_ = true;
}

void CellEncoder::move_to(int row, int column, const CellGrid& grid, std::string& out) {
    if (cursor_row_ == row && cursor_column_ == column) return;
    if (cursor_row_ == row && cursor_column_ >= 0 && cursor_column_ < column) {
        const int gap = column - cursor_column_;
        std::string move = "\x1b[";
        if (gap > 1) append_number(move, gap);
        move += 'C';
        if (gap <= LONGEST_REWRITTEN_GAP) {
            // The cells in between are unchanged: sending them again may be
            // shorter than the movement.
            scratch_.clear();
            Pen pen = pen_;
            for (int k = cursor_column_; k < column; ++k)
                append_cell(scratch_, grid.at(k - shown_layout_.left, row - shown_layout_.top), pen,
                            depth_);
            if (scratch_.size() <= move.size()) {
                out += scratch_;
                pen_ = pen;
                cursor_column_ = column;
                return;
            }
        }
        out += move;
        cursor_column_ = column;
        return;
    }
    out += "\x1b[";
    append_number(out, row + 1);
    if (column > 0) {
        out += ';';
        append_number(out, column + 1);
    }
    out += 'H';
    cursor_row_ = row;
    cursor_column_ = column;
}

} // namespace host
