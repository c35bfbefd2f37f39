// Where the kitty picture goes and what of the terminal's image it shows:
// the cells the terminal scales the view to, and the view as a rectangle of
// the virtual screen that video memory lays out.
#pragma once

#include "host/terminal/layout.h"
#include "host/terminal/pixel_picture.h"
#include "pc/frame.h"

#include <optional>

namespace host {

// The picture's cells: the largest 4:3 picture within the text area
// (fit_pixels), to the nearest whole cell, centred.
struct PictureCells {
    int left = 0; // 0-based
    int top = 0;
    int columns = 1;
    int rows = 1;
    bool operator==(const PictureCells&) const = default;
};

PictureCells picture_cells(const TerminalSize& size, const CellPixels& cell);

// A rectangle of pixels of an image.
struct ImageRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const ImageRect&) const = default;
};

// The frame's visible picture as a rectangle of the virtual screen (its
// line width across, as many lines down as a 64 KiB plane holds), or nothing
// where it is not one: a view that runs past the end of a line or of the
// plane, a line compare that splits the visible lines, or a panning that
// changed during the frame.
std::optional<ImageRect> view_in_virtual_screen(const pc::FrameInfo& frame);

} // namespace host
