// Frames as sixel images: the whole picture when the view moved, the palette
// changed or the terminal may have lost what it showed; otherwise only the
// cells in which the picture changed, as images of their own placed over the
// one shown.
#pragma once

#include "host/terminal/frame_encoder.h"
#include "host/terminal/pixel_picture.h"
#include "host/terminal/sixel_writer.h"
#include "pc/frame.h"

#include <cstdint>
#include <string>
#include <vector>

namespace host {

class SixelEncoder final : public FrameEncoder {
public:
    // On a terminal whose cells are what it reported (or what its window
    // size gives).
    explicit SixelEncoder(const CellPixels& reported_cell = {}) : reported_cell_(reported_cell) {}

    void invalidate() override { valid_ = false; }
    void encode(const pc::Frame& frame, const TerminalSize& size, std::string& out) override;
    bool last_was_full() const override { return last_was_full_; }

    const PixelLayout& layout() const { return layout_; }

private:
    // The same view of video memory in the same colours as the picture shown.
    bool same_view(const pc::Frame& frame) const;
    // Appends the images of the cells that show a frame pixel that changed
    // since the picture shown.
    void append_changed_cells(const pc::Frame& frame, std::string& out);
    // Of those, the ones in the picture's rows of cells [first, end).
    void append_changed_columns(const pc::Frame& frame, int first, int end, std::string& out);
    // Appends the image of the picture's cells in `cells` (rows and columns
    // of cells), at its place.
    void append_cells(const pc::Frame& frame, const PictureArea& cells, std::string& out);

    CellPixels reported_cell_;
    bool valid_ = false;
    bool last_was_full_ = false;
    CellPixels cell_;
    PixelLayout layout_;
    // What the terminal shows: the frame last sent.
    pc::FrameInfo shown_;
    std::vector<std::uint8_t> shown_pixels_;
    std::vector<bool> changed_rows_;          // per frame row
    std::vector<int> changed_columns_before_; // per frame column: how many before it changed
    SixelWriter writer_;
};

} // namespace host
