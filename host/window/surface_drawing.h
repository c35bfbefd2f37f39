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

#include "host/picture/map_painter.h"
#include "host/picture/scaler.h"
#include "host/window/drawing.h"

#include <SDL.h>

#include <string>
#include <vector>

namespace host {

class SurfaceDrawing final : public Drawing {
public:
    // Whether `window`'s own pixels are 32-bit XRGB, as this path writes them.
    static bool suits(SDL_Window* window);

    explicit SurfaceDrawing(SDL_Window* window) : window_(window) {}

    const std::string& name() const override { return name_; }
    bool vsync() const override { return false; }
    Size output_size() const override;
    // The parts of the picture and the map that changed.
    bool draws_changes() const override { return true; }
    void clear() override;
    bool draw(const DrawPlan& plan, const pc::Frame& frame, const pc::VideoMemory* memory,
              const pc::Frame* shown, const std::vector<PixelRect>& changed, bool whole,
              const std::string& capture_path) override;

private:
    SDL_Window* window_;
    const std::string name_ = "window surface";
    PictureScaler scaler_;
    MapPainter map_painter_;
    // Where the last frame went, to paint the borders again on a change.
    SDL_Surface* surface_ = nullptr;
    PixelRect picture_;
    PixelRect map_;
};

} // namespace host
