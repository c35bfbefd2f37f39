#include "host/terminal/frame_encoder.h"

#include "host/terminal/half_block_encoder.h"
#include "host/terminal/kitty_encoder.h"
#include "host/terminal/sixel_encoder.h"

namespace host {

std::unique_ptr<FrameEncoder> make_frame_encoder(TerminalGraphics graphics, ColourDepth depth,
                                                 const CellPixels& cell, KittyEdits edits) {
    switch (graphics) {
    case TerminalGraphics::Sixel:
        return std::make_unique<SixelEncoder>(cell);
    case TerminalGraphics::Kitty:
        return std::make_unique<KittyEncoder>(cell, edits);
    case TerminalGraphics::Blocks:
    case TerminalGraphics::Auto:
        break;
    }
    return std::make_unique<HalfBlockEncoder>(depth);
}

} // namespace host
