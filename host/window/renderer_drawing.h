// The renderer's drawing path: the frame and the map as textures, scaled and
// outlined by an SDL renderer (accelerated where the host has a graphics
// device, with vsync), from the same DrawPlan as the processor's path.
#pragma once

#include "host/picture/memory_lines.h"
#include "host/window/drawing.h"

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

namespace host {

class RendererDrawing final : public Drawing {
public:
    // Takes `renderer` over.
    explicit RendererDrawing(SDL_Renderer* renderer);
    ~RendererDrawing();
    RendererDrawing(const RendererDrawing&) = delete;
    RendererDrawing& operator=(const RendererDrawing&) = delete;

    const std::string& name() const override { return name_; }
    bool vsync() const override { return vsync_; }
    Size output_size() const override;
    // The whole window, every frame: `shown` and `whole` make no difference.
    bool draws_changes() const override { return false; }
    void clear() override;
    bool draw(const DrawPlan& plan, const pc::Frame& frame, const pc::VideoMemory* memory,
              const pc::Frame* shown, const std::vector<PixelRect>& changed, bool whole,
              const std::string& capture_path) override;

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
        // Made anew only when the size changes; `made` says whether it was.
        bool ensure(SDL_Renderer* r, Size want, int access, SDL_ScaleMode scale_mode,
                    bool* made = nullptr);
    };

    SDL_Renderer* renderer_;
    std::string name_;
    bool render_targets_ = false;
    bool vsync_ = false;
    Texture frame_;
    Texture prescaled_;
    Texture map_;
    // The map's texture is brought up to date where video memory changed,
    // from a picture of the virtual screen kept here.
    MemoryLines lines_;
    std::vector<std::uint32_t> screen_;
    XrgbPalette map_colours_{};
};

} // namespace host
