// The processor's drawing path on an X server with the RENDER extension:
// the frame and video memory go to the server at their own sizes, only the
// rectangles of them that changed (through shared memory where the server
// is on this machine), and the server scales them, dims the map and draws
// the outline, where they changed. The picture is composed straight into
// the window; the map, which is composed in layers, in a pixmap first that
// is then copied to the window, so that only whole frames of it are seen.
//
// Why: scaling on this side writes every changed host pixel, up to 30 for
// each emulated one (0Dh at ×5), into memory the server reads next; here
// only the emulated pixels are written, and the requests that say what to
// do with them are a few hundred bytes a frame. Where the server itself
// runs on the processor (Xvfb), it does the scaling there, with pixman, at
// about the cost of the copy of the scaled pixels it made before.
#pragma once

#include "host/window/drawing.h"

#include <SDL.h>

#include <memory>

namespace host {

// The drawing for `window` by its X server, or null where the window is not
// on X11 or its server lacks what this needs (RENDER 0.10, XFIXES 2.0,
// pixmaps of 32-bit XRGB pixels in this machine's byte order).
std::unique_ptr<Drawing> make_xrender_drawing(SDL_Window* window);

} // namespace host
