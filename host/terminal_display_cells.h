// The frame reduced to terminal cells: each cell is an upper half block
// whose two halves show the pixels they cover.
#pragma once

#include "host/terminal_display_colour.h"
#include "host/terminal_display_layout.h"
#include "pc/frame.h"

#include <array>
#include <cstdint>
#include <vector>

namespace host {

struct Cell {
    TerminalColour top = 0;
    TerminalColour bottom = 0;
    bool operator==(const Cell&) const = default;
};

struct CellGrid {
    int columns = 0;
    int rows = 0;
    std::vector<Cell> cells; // row by row

    const Cell& at(int column, int row) const {
        return cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) +
                     static_cast<std::size_t>(column)];
    }
    bool operator==(const CellGrid&) const = default;
};

// The colour index a half cell shows, given how many of its pixels have each
// index. Index 0, the colour a mode set clears the screen to, shows only
// where nothing else is: a one-pixel line or a small slug in a cell that is
// mostly background keeps its colour. Among the others the most frequent
// wins, the lower index on a tie.
std::uint8_t choose_colour(const std::array<int, 16>& counts);

// Maps frame pixels onto the cells of a layout. Each half cell covers a block
// of pixels (one pixel at least, when the picture is enlarged).
class CellSampler {
public:
    CellSampler(int frame_width, int frame_height, const PictureLayout& layout);

    // The palette index of every half cell: `layout.columns` wide,
    // 2 × `layout.rows` high.
    void sample(const pc::Frame& frame, std::vector<std::uint8_t>& halves) const;
    void render(const pc::Frame& frame, ColourDepth depth, CellGrid& out) const;

    int frame_width() const { return frame_width_; }
    int frame_height() const { return frame_height_; }
    const PictureLayout& layout() const { return layout_; }

private:
    struct Span {
        int first;
        int end;
    };
    static std::vector<Span> spans(int pixels, int parts);

    int frame_width_;
    int frame_height_;
    PictureLayout layout_;
    std::vector<Span> columns_; // pixel columns of each cell column
    std::vector<Span> halves_;  // pixel rows of each half-cell row
    mutable std::vector<std::uint8_t> scratch_;
};

} // namespace host
