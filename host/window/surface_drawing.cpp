#include "host/window/surface_drawing.h"

#include <algorithm>
#include <vector>

namespace host {

namespace {

// Changed parts of the window surface are sent to the display server as
// rectangles. Two go as one where that adds no more than this many
// unchanged pixels: a request of its own costs the server about as much.
constexpr long JOIN_AT_MOST_UNCHANGED = 4096;

long area(const SDL_Rect& r) {
    return static_cast<long>(r.w) * r.h;
}

SDL_Rect joined(const SDL_Rect& a, const SDL_Rect& b) {
    const int x0 = std::min(a.x, b.x);
    const int y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.w, b.x + b.w);
    const int y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

// `b` was written after `a`, below it or beside it.
bool worth_joining(const SDL_Rect& a, const SDL_Rect& b) {
    return area(joined(a, b)) - area(a) - area(b) <= JOIN_AT_MOST_UNCHANGED;
}

Uint32 mapped(const SDL_Surface* surface, std::uint32_t xrgb) {
    return SDL_MapRGB(surface->format, static_cast<Uint8>(xrgb >> 16),
                      static_cast<Uint8>(xrgb >> 8), static_cast<Uint8>(xrgb));
}

} // namespace

bool SurfaceDrawing::suits(SDL_Window* window) {
    const SDL_Surface* surface = SDL_GetWindowSurface(window);
    return surface != nullptr && surface->format->BytesPerPixel == 4 &&
           surface->format->Rmask == 0x00FF0000u && surface->format->Gmask == 0x0000FF00u &&
           surface->format->Bmask == 0x000000FFu;
}

Size SurfaceDrawing::output_size() const {
    if (const SDL_Surface* surface = SDL_GetWindowSurface(window_)) return {surface->w, surface->h};
    return {};
}

void SurfaceDrawing::clear() {
    surface_ = nullptr;
    if (SDL_Surface* surface = SDL_GetWindowSurface(window_)) {
        SDL_FillRect(surface, nullptr, mapped(surface, 0));
        SDL_UpdateWindowSurface(window_);
    }
}

bool SurfaceDrawing::draw(const DrawPlan& plan, const pc::Frame& f, const pc::VideoMemory* memory,
                          const pc::Frame* shown, const std::vector<PixelRect>& /*changed*/,
                          bool whole_asked, const std::string& capture_path) {
    SDL_Window* window = window_;
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr || !(plan.output == Size{surface->w, surface->h})) return false;
    const PixelRect& p = plan.layout.picture;
    const bool map = plan.map && memory != nullptr;
    // The borders are painted only when the picture or the map moved or the
    // surface is new.
    const bool whole =
        whole_asked || surface != surface_ || !(p == picture_) || !(plan.layout.map == map_);
    if (whole) SDL_FillRect(surface, nullptr, mapped(surface, plan.background));
    surface_ = surface;
    picture_ = p;
    map_ = plan.layout.map;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    const int pitch = surface->pitch / 4;
    auto* pixels = static_cast<std::uint32_t*>(surface->pixels);
    std::uint32_t* picture = pixels + static_cast<std::ptrdiff_t>(p.y) * pitch + p.x;

    std::vector<SDL_Rect> changed;
    auto send = [&](const PixelRect& r) {
        const SDL_Rect next{r.x, r.y, r.w, r.h};
        if (!changed.empty() && worth_joining(changed.back(), next))
            changed.back() = joined(changed.back(), next);
        else
            changed.push_back(next);
    };
    // Where the window shows the last frame in the same place and colours,
    // only the parts of lines that show changed pixels are drawn and sent
    // (and a capture is of the window as those updates left it).
    if (!whole && shown != nullptr) {
        for (const PixelRect& r :
             scaler_.scale_changes(f.pixels.data(), shown->pixels.data(), plan.frame, plan.colours,
                                   {p.w, p.h}, picture, pitch))
            send({p.x + r.x, p.y + r.y, r.w, r.h});
    } else {
        scaler_.scale(f.pixels.data(), plan.frame, plan.colours, {p.w, p.h}, picture, pitch);
        send(p);
    }
    if (map) {
        const MapCanvas canvas{plan.layout.map, plan.map_area, plan.screen, pixels, pitch};
        const bool map_in_place = !whole && shown != nullptr;
        std::vector<PixelRect> painted = map_painter_.paint(*memory, f.bytes_per_line, plan.colours,
                                                            plan.pieces, canvas, map_in_place);
        std::sort(painted.begin(), painted.end(),
                  [](const PixelRect& a, const PixelRect& b) { return a.y < b.y; });
        for (const PixelRect& r : painted) send(r);
    }
    if (!capture_path.empty()) {
        const Size output = plan.output;
        std::vector<std::uint32_t> argb(static_cast<std::size_t>(output.w) *
                                        static_cast<std::size_t>(output.h));
        const bool read =
            SDL_ConvertPixels(output.w, output.h, surface->format->format, surface->pixels,
                              surface->pitch, SDL_PIXELFORMAT_ARGB8888, argb.data(),
                              output.w * 4) == 0;
        write_window_capture(capture_path, argb, output, read ? "" : SDL_GetError());
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (whole) return SDL_UpdateWindowSurface(window) == 0;
    return changed.empty() || SDL_UpdateWindowSurfaceRects(window, changed.data(),
                                                           static_cast<int>(changed.size())) == 0;
}

} // namespace host
