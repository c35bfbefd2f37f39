// The renderer's drawing path: the frame and the map as textures, scaled and
// outlined by an SDL renderer (accelerated where the host has a graphics
// device, with vsync), from the same DrawPlan as the processor's path.
#pragma once

#include "host/picture/draw_plan.h"
#include "pc/frame.h"
#include "pc/video_memory.h"

#include <SDL.h>

#include <memory>
#include <string>

namespace host {

class RendererDrawing {
public:
    // Takes `renderer` over.
    explicit RendererDrawing(SDL_Renderer* renderer);
    ~RendererDrawing();
    RendererDrawing(const RendererDrawing&) = delete;
    RendererDrawing& operator=(const RendererDrawing&) = delete;

    const std::string& name() const { return name_; }
    bool vsync() const { return vsync_; }
    Size output_size() const;

    // Paints the window black and presents it.
    void clear();
    // Draws and presents `frame` (with `memory` where the plan has the map);
    // with a `capture_path` the window is also written to that PNG.
    bool draw(const DrawPlan& plan, const pc::Frame& frame, const pc::VideoMemory* memory,
              const std::string& capture_path);

private:
    struct TextureDeleter {
        void operator()(SDL_Texture* t) const {
            if (t != nullptr) SDL_DestroyTexture(t);
        }
    };
    using TexturePtr = std::unique_ptr<SDL_Texture, TextureDeleter>;
    struct Texture {
        TexturePtr texture;
        Size size;
        // Made anew only when the size changes.
        bool ensure(SDL_Renderer* r, Size want, int access, SDL_ScaleMode scale_mode);
    };

    SDL_Renderer* renderer_;
    std::string name_;
    bool render_targets_ = false;
    bool vsync_ = false;
    Texture frame_;
    Texture prescaled_;
    Texture map_;
};

} // namespace host
