// Frames in half-block cells: the frame reduced to the cells of a 4:3
// layout, and only the cells that changed sent.
#pragma once

#include "host/terminal/cell_encoder.h"
#include "host/terminal/cells.h"
#include "host/terminal/frame_encoder.h"

#include <optional>

namespace host {

class HalfBlockEncoder final : public FrameEncoder {
public:
    explicit HalfBlockEncoder(ColourDepth depth) : depth_(depth), cells_(depth) {}

    void invalidate() override { cells_.invalidate(); }
    void encode(const pc::Frame& frame, const TerminalSize& size, std::string& out) override;
    bool last_was_full() const override { return cells_.last_was_full(); }

private:
    ColourDepth depth_;
    TerminalSize size_;
    std::optional<CellSampler> sampler_;
    CellEncoder cells_;
    CellGrid grid_;
};

} // namespace host
