// How the terminal display turns a frame into what it sends: half blocks,
// sixel images or kitty images, one of them chosen once, at the first
// graphics mode.
#pragma once

#include "host/backend/backend_settings.h"
#include "host/terminal/colour.h"
#include "host/terminal/kitty_edits.h"
#include "host/terminal/layout.h"
#include "host/terminal/pixel_picture.h"
#include "pc/frame.h"
#include "pc/video_memory.h"

#include <memory>
#include <string>
#include <string_view>

namespace host {

// What an encoder draws a frame from: its pixels, scanned out for it, or the
// video memory they were scanned out of.
enum class FrameSource { Pixels, Memory };

class FrameEncoder {
public:
    virtual ~FrameEncoder() = default;

    // Asked on the program's thread for each frame handed over, so that no
    // pixels are scanned out for an encoder that does not use them: the
    // answer depends on the frame alone.
    virtual FrameSource source(const pc::FrameInfo&) const { return FrameSource::Pixels; }

    // The terminal no longer shows what was sent (a mode set, a resize, a
    // write cut off half way): the next frame clears and draws all.
    virtual void invalidate() = 0;
    // Appends the update for `frame` on a terminal of `size`; nothing when
    // the terminal shows it already.
    virtual void encode(const pc::Frame& frame, const TerminalSize& size, std::string& out) = 0;
    // The same for a frame whose source() is Memory: what the registers made
    // of it and video memory at its retrace.
    virtual void encode_from_memory(const pc::FrameInfo&, const pc::VideoMemory&,
                                    const TerminalSize&, std::string&) {}
    // Whether the last update that sent anything cleared and drew everything.
    virtual bool last_was_full() const = 0;

    // What ends a command of this encoder's cut off half way, where the
    // CAN that starts the leave sequence may not; sent before it.
    virtual std::string_view cut_off_end() const { return {}; }
    // What the picture leaves behind on the terminal, undone when the
    // terminal is given back.
    virtual std::string_view farewell() const { return {}; }
};

// `graphics`: Blocks, Sixel or Kitty. `depth` is the half blocks' colours;
// `cell` the cell size in pixels the terminal reported (0 where it did not),
// for sixel and kitty; `edits` what the terminal does with kitty images.
std::unique_ptr<FrameEncoder> make_frame_encoder(TerminalGraphics graphics, ColourDepth depth,
                                                 const CellPixels& cell,
                                                 KittyEdits edits = KittyEdits::None);

} // namespace host
