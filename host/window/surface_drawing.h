// The processor's drawing path: the picture and the map written straight
// into the window's own pixels, which SDL shares with the X server (MIT-SHM),
// so that sending a part of them is a request, not a copy through the socket.
//
// Why it is here: where the only renderer there is runs on the processor
// (Mesa's llvmpipe on a machine without a graphics card, as under Xvfb),
// every host pixel is drawn by the processor either way. SDL's software
// renderer, or OpenGL on llvmpipe, scales the whole window every frame; this
// path draws only the runs of pixels that changed (host/picture/scaler.h) and the
// parts of the map that changed (host/picture/map_painter.h), and sends only those.
// Measured under Xvfb it costs about a fortieth of the processor time of
// SDL's software renderer. It draws from the same DrawPlan as the renderer
// path, so both show the same picture.
#pragma once

#include "host/picture/draw_plan.h"
#include "host/picture/map_painter.h"
#include "host/picture/scaler.h"
#include "pc/frame.h"
#include "pc/video_memory.h"

#include <SDL.h>

#include <string>

namespace host {

class SurfaceDrawing {
public:
    // Whether `window`'s own pixels are 32-bit XRGB, as this path writes them.
    static bool suits(SDL_Window* window);

    // Paints the window black and sends it.
    void clear(SDL_Window* window);
    // Draws `frame` (with `memory` where the plan has the map) as `plan`
    // says. `shown` is the frame the window shows in the same place and
    // colours, or null; `whole` asks for everything to be drawn and sent.
    // With a `capture_path` the window is also written to that PNG.
    bool draw(SDL_Window* window, const DrawPlan& plan, const pc::Frame& frame,
              const pc::VideoMemory* memory, const pc::Frame* shown, bool whole,
              const std::string& capture_path);

private:
    PictureScaler scaler_;
    MapPainter map_painter_;
    // Where the last frame went, to paint the borders again on a change.
    SDL_Surface* surface_ = nullptr;
    PixelRect picture_;
    PixelRect map_;
};

} // namespace host
