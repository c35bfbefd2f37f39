#include "host/window/renderer_drawing.h"

#include "host/picture/map.h"
#include "host/pixels/frame_pixels.h"

#include <vector>

namespace host {

namespace {

// The casts keep the low eight bits, so 0x123456 gives 0x12, 0x34, 0x56; the top byte is dropped
// and the colour is opaque.
SDL_Color sdl_colour(std::uint32_t xrgb) {
    return {static_cast<Uint8>(xrgb >> 16), static_cast<Uint8>(xrgb >> 8), static_cast<Uint8>(xrgb),
            255};
}

SDL_Rect to_sdl(const PixelRect& r) {
    return {r.x, r.y, r.w, r.h};
}

void set_draw_colour(SDL_Renderer* r, SDL_Color c) {
    SDL_SetRenderDrawColor(r, c.r, c.g, c.b, c.a);
}

// The rings grow outwards and leave the inside of `rect` untouched: thickness 2 around a 20x20
// rectangle at 10,10 draws 22x22 at 9,9 and 24x24 at 8,8.
void draw_frame_around(SDL_Renderer* r, SDL_Rect rect, int thickness, SDL_Color colour) {
    set_draw_colour(r, colour);
    for (int i = 1; i <= thickness; ++i) {
        const SDL_Rect ring{rect.x - i, rect.y - i, rect.w + 2 * i, rect.h + 2 * i};
        SDL_RenderDrawRect(r, &ring);
    }
}

} // namespace

RendererDrawing::RendererDrawing(SDL_Renderer* renderer) : renderer_(renderer) {
    // Zeroed first, so that a failed query leaves an empty name and both flags false.
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    name_ = info.name != nullptr ? info.name : "";
    render_targets_ = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
    vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
}

RendererDrawing::~RendererDrawing() {
    // The textures must go first: SDL_DestroyRenderer frees those still alive, and the members'
    // own deleters, running after this body, would destroy them again.
    frame_.texture.reset();
    prescaled_.texture.reset();
    map_.texture.reset();
    SDL_DestroyRenderer(renderer_);
}

Size RendererDrawing::output_size() const {
    Size output;
    SDL_GetRendererOutputSize(renderer_, &output.w, &output.h);
    return output;
}

void RendererDrawing::clear() {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderPresent(renderer_);
}

bool RendererDrawing::Texture::ensure(SDL_Renderer* r, Size want, int access,
                                      SDL_ScaleMode scale_mode, bool* made) {
    if (made != nullptr) *made = false;
    if (texture && size == want) return true;
    if (made != nullptr) *made = true;
    texture.reset(SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, access, want.w, want.h));
    size = texture ? want : Size{};
    if (texture) SDL_SetTextureScaleMode(texture.get(), scale_mode);
    return texture != nullptr;
}

bool RendererDrawing::draw(const DrawPlan& plan, const pc::Frame& f, const pc::VideoMemory* memory,
                           const pc::Frame* /*shown*/, const std::vector<PixelRect>& /*changed*/,
                           bool /*whole*/, const std::string& capture_path) {
    SDL_Renderer* r = renderer_;
    const Size frame = plan.frame;
    const bool map = plan.map && memory != nullptr;

    // The frame in its own pixels.
    if (!frame_.ensure(r, frame, SDL_TEXTUREACCESS_STREAMING, SDL_ScaleModeNearest)) return false;
    void* texels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(frame_.texture.get(), nullptr, &texels, &pitch) == 0) {
        frame_to_xrgb(f, static_cast<std::uint32_t*>(texels), pitch / 4);
        SDL_UnlockTexture(frame_.texture.get());
    }

    // Enlarged by whole pixels first; where the shape asks for a size that
    // is no whole multiple, the enlarged picture is filtered down to it.
    const SDL_Rect picture = to_sdl(plan.layout.picture);
    SDL_Texture* picture_source = frame_.texture.get();
    const Size factors = prescale_factors(frame, {picture.w, picture.h});
    const Size enlarged{frame.w * factors.w, frame.h * factors.h};
    if (render_targets_ && !(enlarged == Size{picture.w, picture.h}) &&
        (factors.w > 1 || factors.h > 1) &&
        prescaled_.ensure(r, enlarged, SDL_TEXTUREACCESS_TARGET, SDL_ScaleModeLinear)) {
        SDL_SetRenderTarget(r, prescaled_.texture.get());
        SDL_RenderCopy(r, frame_.texture.get(), nullptr, nullptr);
        SDL_SetRenderTarget(r, nullptr);
        picture_source = prescaled_.texture.get();
    }

    // The border needs painting only where the picture leaves some.
    const Size output = plan.output;
    if (map || picture.x > 0 || picture.y > 0 || picture.w < output.w || picture.h < output.h) {
        set_draw_colour(r, sdl_colour(plan.background));
        SDL_RenderClear(r);
    }
    SDL_RenderCopy(r, picture_source, nullptr, &picture);

    bool made = false;
    if (map &&
        map_.ensure(r, plan.screen, SDL_TEXTUREACCESS_STREAMING, SDL_ScaleModeLinear, &made)) {
        // Only the lines of video memory that changed are converted and sent.
        const Size screen = plan.screen;
        const std::size_t pixels =
            static_cast<std::size_t>(screen.w) * static_cast<std::size_t>(screen.h);
        const bool fresh = made || screen_.size() != pixels || plan.colours != map_colours_;
        if (screen_.size() != pixels) screen_.assign(pixels, 0);
        map_colours_ = plan.colours;
        const std::vector<LineChange>& changes =
            lines_.update(*memory, f.bytes_per_line, screen, fresh);
        convert_changes(lines_, changes, plan.colours, screen_.data(), screen.w);
        for (const PixelRect& band : changed_bands(changes)) {
            const SDL_Rect rect = to_sdl(band);
            SDL_UpdateTexture(map_.texture.get(), &rect,
                              screen_.data() + static_cast<std::ptrdiff_t>(band.y) * screen.w +
                                  band.x,
                              screen.w * 4);
        }
        const SDL_Rect whole = to_sdl(plan.layout.map);
        draw_frame_around(r, whole, 1, sdl_colour(MapStyle::FRAME));
        constexpr auto DIM = static_cast<Uint8>(MapStyle::DIM);
        SDL_SetTextureColorMod(map_.texture.get(), DIM, DIM, DIM);
        SDL_RenderCopy(r, map_.texture.get(), nullptr, &whole);
        SDL_SetTextureColorMod(map_.texture.get(), 255, 255, 255);
        for (std::size_t i = 0; i < plan.pieces.size(); ++i) {
            const SDL_Rect source = to_sdl(plan.pieces[i]);
            const SDL_Rect target = to_sdl(plan.outlines[i]);
            SDL_RenderCopy(r, map_.texture.get(), &source, &target);
        }
        const int thickness = plan.outline_thickness;
        for (const PixelRect& outline : plan.outlines) {
            const SDL_Rect target = to_sdl(outline);
            draw_frame_around(r, target, thickness, sdl_colour(MapStyle::OUTLINE));
            const SDL_Rect outer{target.x - thickness, target.y - thickness,
                                 target.w + 2 * thickness, target.h + 2 * thickness};
            draw_frame_around(r, outer, 1, sdl_colour(MapStyle::SHADOW));
        }
    }

    if (!capture_path.empty()) {
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(output.w) *
                                          static_cast<std::size_t>(output.h));
        const bool read = SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                                               output.w * 4) == 0;
        write_window_capture(capture_path, pixels, output, read ? "" : SDL_GetError());
    }
    SDL_RenderPresent(r);
    return true;
}

} // namespace host
