// Where the picture goes on the terminal: as large as fits, in the shape of
// the 4:3 monitor all three graphics modes fill, centred.
#pragma once

namespace host {

struct TerminalSize {
    int columns = 80;
    int rows = 24;
    // The window's size in pixels where the terminal reports it (0 if not):
    // it tells the shape of a cell.
    int pixel_width = 0;
    int pixel_height = 0;
    bool operator==(const TerminalSize&) const = default;
};

// A cell's height over its width: from the pixel size where the terminal
// gives a plausible one, else 2, the shape of nearly every terminal font.
double cell_aspect(const TerminalSize& size);

// The picture's cells. Each cell shows two pixels, one above the other.
struct PictureLayout {
    int left = 0; // first column, 0-based
    int top = 0;  // first row, 0-based
    int columns = 0;
    int rows = 0;
    bool operator==(const PictureLayout&) const = default;
};

inline constexpr double MONITOR_ASPECT = 4.0 / 3.0;

// No more cells than this are of use for a picture: each half cell would
// then show one pixel at least. Without the bound a terminal that claims to
// be huge (a 65535 × 65535 pty) would have the display keep gigabytes of
// cells.
struct CellBound {
    int columns = 1 << 30;
    int rows = 1 << 30;
};
// The cells a frame of this many pixels needs at most: a column per pixel
// column and a row per two pixel rows.
CellBound cells_for_frame(int frame_width, int frame_height);

PictureLayout fit_picture(const TerminalSize& size, double aspect = MONITOR_ASPECT,
                          const CellBound& bound = {});

} // namespace host
