// The frame reduced to terminal cells: each cell is an upper half block
// whose two halves show the pixels they cover.
#pragma once

#include "host/terminal/colour.h"
#include "host/terminal/layout.h"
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

// Maps frame pixels onto the cells of a layout. Each half cell covers a block
// of pixels (one pixel at least, when the picture is enlarged).
//
// A reduced half cell shows a colour other than 0 (the colour a mode set
// clears the screen to) only for a run of that colour (its pixels joined
// side by side or corner to corner) that is a line or a body rather than a
// speck: a run of at least as many pixels as the half cell is wide and tall
// together, or one at least two pixels thick somewhere (a 2 × 2 square of it).
// Such a run shows where at least half as many of its pixels lie in the half
// cell as the half cell is wide or tall, whichever is less, so a one-pixel
// line fills one half cell across and not two; a run smaller than that shows
// where a quarter of it lies. Among the colours that qualify the most
// frequent wins, the lower index on a tie; where none does, colour 0. So the
// scattered one-pixel arcs that trails leave behind give way to the
// background, while a border, a diagonal or a slug of any size stays.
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
    std::uint8_t reduce(const pc::Frame& frame, const Span& columns, const Span& rows) const;
    bool shows(const pc::Frame& frame, std::uint8_t colour, const Span& columns,
               const Span& rows) const;
    struct Run {
        int pixels; // all of them, or `limit` where there are more
        bool thick; // a 2 × 2 square of the colour somewhere
    };
    Run follow_run(const pc::Frame& frame, int x, int y, int limit) const;

    int frame_width_;
    int frame_height_;
    PictureLayout layout_;
    std::vector<Span> columns_; // pixel columns of each cell column
    std::vector<Span> halves_;  // pixel rows of each half-cell row
    mutable std::vector<std::uint8_t> scratch_;
    // For following runs: a mark per frame pixel (the pass that reached it)
    // and per pixel of the half cell, and the pixels still to visit.
    mutable std::vector<std::uint32_t> reached_;
    mutable std::uint32_t pass_ = 0;
    mutable std::vector<std::uint8_t> in_cell_;
    struct Pixel {
        int x;
        int y;
    };
    mutable std::vector<Pixel> pending_;
};

} // namespace host
