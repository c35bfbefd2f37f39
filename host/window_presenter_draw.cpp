/*
 * Puts a window's current frame on the screen by one of two paths. render() first asks the
 * Presented record whether the same picture is already there. If not, render_direct() scales it on
 * the CPU into the window surface and sends just the changed lines where it can, or
 * render_with_renderer() draws it with textures and can add a map of the virtual screen. A
 * successful drawing is then remembered, and both the skipping and the partial update depend on
 * that record being true to the screen.
 */
#include "host/window_map.h"
#include "host/window_presenter_state.h"
#include "host/window_scaler.h"
#include "pc/frame_pixels.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

namespace host {

using window_detail::seconds_between;
using window_detail::SteadyClock;
using window_detail::TexturePtr;

namespace {

// The map outside the visible window is shown at this brightness (of 255),
// the window itself at full brightness with an outline around it.
constexpr Uint8 MAP_DIM = 96;
constexpr SDL_Color MAP_BACKGROUND{24, 24, 28, 255};
constexpr SDL_Color MAP_FRAME{88, 88, 96, 255};
constexpr SDL_Color VIEW_OUTLINE{255, 255, 85, 255}; // the VGA's yellow
constexpr SDL_Color VIEW_SHADOW{0, 0, 0, 255};
// Changed lines of the window surface this close together are sent to the
// display server as one rectangle.
constexpr int LINES_SENT_ACROSS_GAP = 8;

void set_draw_colour(SDL_Renderer* r, SDL_Color c) {
    SDL_SetRenderDrawColor(r, c.r, c.g, c.b, c.a);
}

// A map piece (virtual-screen pixels) on the window (window pixels).
SDL_Rect map_to_window(const Rect& piece, const Rect& map, Size screen) {
    // Both edges are scaled and the size is their difference, so pieces that touch on the virtual
    // screen touch on the map too. With a 640 pixel screen on a 320 pixel map, a piece from 101 to
    // 201 runs from 50 to 100. The product is taken in long long so that it cannot overflow an
    // int.
    auto x_at = [&](int x) {
        return map.x + static_cast<int>(static_cast<long long>(x) * map.w / screen.w);
    };
    auto y_at = [&](int y) {
        return map.y + static_cast<int>(static_cast<long long>(y) * map.h / screen.h);
    };
    const int x0 = x_at(piece.x);
    const int y0 = y_at(piece.y);
    // At least one pixel each way, so a tiny piece does not vanish on a much reduced map.
    return {x0, y0, std::max(1, x_at(piece.x + piece.w) - x0),
            std::max(1, y_at(piece.y + piece.h) - y0)};
}

// The rings grow outwards and leave the inside of `rect` untouched: thickness 2 around a 10x10
// rectangle at (5, 5) draws 12x12 at (4, 4), then 14x14 at (3, 3).
void draw_frame_around(SDL_Renderer* r, SDL_Rect rect, int thickness, SDL_Color colour) {
    set_draw_colour(r, colour);
    for (int i = 1; i <= thickness; ++i) {
        const SDL_Rect ring{rect.x - i, rect.y - i, rect.w + 2 * i, rect.h + 2 * i};
        SDL_RenderDrawRect(r, &ring);
    }
}

// A texture of `want` pixels, made anew only when the size changes.
bool ensure_texture(SDL_Renderer* r, TexturePtr& texture, Size& size, Size want, int access,
                    SDL_ScaleMode scale_mode) {
    if (texture && size == want) return true;
    // A failed creation leaves the texture null, so the next call tries again even for the same
    // size.
    texture.reset(SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, access, want.w, want.h));
    size = texture ? want : Size{};
    if (texture) SDL_SetTextureScaleMode(texture.get(), scale_mode);
    return texture != nullptr;
}

} // namespace

namespace window_detail {

std::string window_title(std::uint8_t mode, Size frame, Size virtual_screen) {
    // snprintf cuts the text off at the buffer's end. The mode is shown as two hex digits, so 0x0D
    // reads "mode 0Dh".
    char text[160];
    std::snprintf(
        text, sizeof text,
        "vgapan \xE2\x80\x94 mode %02Xh, %d\xC3\x97%d window on a %d\xC3\x97%d virtual screen",
        mode, frame.w, frame.h, virtual_screen.w, virtual_screen.h);
    return text;
}

// Mesa's llvmpipe and softpipe, as on a host without a graphics card.
bool renders_on_cpu(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr) return false;
    // The prefix takes in SDL's OpenGL ES renderers as well. Other renderers have no GL context to
    // ask, so they answer false.
    if (std::string_view(info.name).substr(0, 6) != "opengl") return false;
    constexpr unsigned GL_RENDERER_NAME = 0x1F01; // glGetString(GL_RENDERER)
    using GetString = const unsigned char* (*)(unsigned);
    // Looked up at run time through SDL, so nothing here links against the GL library. A missing
    // function or a null name counts as not rendering on the CPU.
    const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (get_string == nullptr) return false;
    const unsigned char* name = get_string(GL_RENDERER_NAME);
    if (name == nullptr) return false;
    const std::string_view gl(reinterpret_cast<const char*>(name));
    return gl.find("llvmpipe") != gl.npos || gl.find("softpipe") != gl.npos ||
           gl.find("Software Rasterizer") != gl.npos || gl.find("SWR") != gl.npos;
}

} // namespace window_detail

// Sizes and view are compared before the pixels, which cost the most. A moved start address or
// panning counts as a change even when the pixels are equal. The video memory matters only with
// the map, since changes outside the visible part cannot be seen without it.
bool WindowPresenter::Shown::Presented::shows(const FrameData& next, Size at, bool map) const {
    if (!valid || !(at == output) || !(next.virtual_screen == virtual_screen)) return false;
    const pc::Frame& a = next.frame;
    const pc::Frame& b = frame;
    if (a.width != b.width || a.height != b.height || a.mode != b.mode ||
        a.scan_lines_per_row != b.scan_lines_per_row || a.start_address != b.start_address ||
        a.pel_panning != b.pel_panning || a.bytes_per_line != b.bytes_per_line ||
        a.palette != b.palette || a.pixels != b.pixels)
        return false;
    if (!map) return true;
    // Nothing is held in `memory` until a frame has been remembered with the map on, so turning
    // the map on first leads to a redraw.
    return next.memory && memory &&
           std::memcmp(next.memory->cells.data(), memory->cells.data(), sizeof memory->cells) == 0;
}

// Takes copies, so the record still describes the screen when the caller's frame is replaced. The
// large memory copy is made only for the map, and its allocation is reused from then on.
void WindowPresenter::Shown::Presented::remember(const FrameData& shown, Size at, bool map) {
    valid = true;
    output = at;
    virtual_screen = shown.virtual_screen;
    frame = shown.frame;
    if (map && shown.memory) {
        if (!memory) memory = std::make_unique<pc::VideoMemory>();
        *memory = *shown.memory;
    }
}

void WindowPresenter::render(Shown& shown, bool capture) {
    if (!shown.has_frame || shown.window == nullptr) return;
    const pc::Frame& f = shown.frame.frame;
    const Size frame{f.width, f.height};
    // The scaler gets a bare pointer and reads width times height bytes, so a shorter buffer must
    // be turned away here: 320x200 needs 64000.
    if (frame.w <= 0 || frame.h <= 0 ||
        f.pixels.size() < static_cast<std::size_t>(frame.w) * static_cast<std::size_t>(frame.h))
        return;
    const std::string title =
        window_detail::window_title(f.mode, frame, shown.frame.virtual_screen);
    // Set only when it changes, which spares a request to the window system for every frame.
    if (title != shown.title) {
        shown.title = title;
        SDL_SetWindowTitle(shown.window, title.c_str());
    }
    // A frame with the same pixels and view as the one on the screen (the
    // demo waiting, or 70 Hz content that did not move) is on the screen
    // already: it counts as shown without being drawn and sent again.
    Size output;
    if (shown.direct) {
        if (const SDL_Surface* surface = SDL_GetWindowSurface(shown.window))
            output = {surface->w, surface->h};
    } else if (shown.renderer != nullptr) {
        SDL_GetRendererOutputSize(shown.renderer, &output.w, &output.h);
    }
    const bool map = settings_.map && shown.frame.memory != nullptr;
    // The request is used up here. If the drawing then fails, the invalid record still makes the
    // next call draw.
    const bool repaint = std::exchange(shown.repaint, false);
    // With no remembered surface, render_direct() takes the surface for a new one and fills all of
    // it.
    if (repaint) shown.direct_surface = nullptr; // the borders too
    // A capture draws even an unchanged picture, because the image file is written inside the two
    // drawing paths.
    if (capture || repaint || !shown.presented.shows(shown.frame, output, map)) {
        const bool presented =
            shown.direct ? render_direct(shown, capture) : render_with_renderer(shown, capture);
        if (!presented) {
            // After a failure the screen's content is unknown, so the next frame may neither be
            // skipped nor drawn as a partial update.
            shown.presented.valid = false;
            return;
        }
        shown.presented.remember(shown.frame, output, map);
    }
    const auto now = SteadyClock::now();
    // Tested before the count goes up below, so this runs only for the first picture shown.
    if (shown.stats.frames_shown == 0) {
        shown.first_shown = now;
        shown.stats.mode_set_to_first_picture_ms = 1000.0 * seconds_between(shown.opened_at, now);
    }
    shown.last_shown = now;
    ++shown.stats.frames_shown;
}

bool WindowPresenter::render_direct(Shown& shown, bool capture) {
    SDL_Surface* surface = SDL_GetWindowSurface(shown.window);
    if (surface == nullptr) return false;
    const pc::Frame& f = shown.frame.frame;
    const Size frame{f.width, f.height};
    const Size output{surface->w, surface->h};
    // This path draws no map, so the layout is asked to place the picture alone.
    const Layout layout = place_in_window({frame, {}, false}, output, settings_.scale);
    shown.stats.picture_scale = layout.scale;
    const Rect& p = layout.picture;
    // The borders are painted only when the picture moved or the surface is new.
    const bool whole = surface != shown.direct_surface || !(p == shown.direct_picture);
    if (whole) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    shown.direct_surface = surface;
    shown.direct_picture = p;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    // SDL gives the pitch in bytes and the scaler wants pixels, so a pitch of 2560 becomes 640.
    // This path needs a surface with four bytes to a pixel.
    const int pitch = surface->pitch / 4;
    auto* pixels = static_cast<std::uint32_t*>(surface->pixels);
    std::uint32_t* picture = pixels + static_cast<std::ptrdiff_t>(p.y) * pitch + p.x;
    // Where the window shows the last frame in the same place and colours,
    // only the lines of the rows that changed are drawn and sent (and a
    // capture is of the window as those updates left it).
    const Shown::Presented& last = shown.presented;
    // Each condition guards the partial update. A fill has wiped the old lines, a changed palette
    // recolours rows whose bytes are equal, and equal sizes keep the row comparison inside both
    // buffers.
    const bool in_place = !whole && last.valid && last.output == output &&
                          last.frame.width == f.width && last.frame.height == f.height &&
                          last.frame.pixels.size() == f.pixels.size() &&
                          last.frame.palette == f.palette;
    std::vector<SDL_Rect> changed;
    if (in_place) {
        const auto lines =
            shown.scaler.scale_changes(f.pixels.data(), last.frame.pixels.data(), frame,
                                       argb_palette(f.palette), {p.w, p.h}, picture, pitch);
        // Runs count from the picture's top, the rectangles from the window's. With p.y 40 and a
        // rectangle at y 50 of height 10, the next run of 4 lines starting at 26 leaves a gap of
        // 6, so the rectangle grows to height 20. The lines in the gap are already right on the
        // surface, so sending them again changes nothing.
        for (const PictureScaler::Lines& run : lines) {
            // Runs a few lines apart go as one: fewer requests to the server.
            if (!changed.empty() &&
                run.first - (changed.back().y - p.y + changed.back().h) <= LINES_SENT_ACROSS_GAP)
                changed.back().h = p.y + run.first + run.count - changed.back().y;
            else
                changed.push_back({p.x, p.y + run.first, p.w, run.count});
        }
    } else {
        shown.scaler.scale(f.pixels.data(), frame, argb_palette(f.palette), {p.w, p.h}, picture,
                           pitch);
        changed.push_back({p.x, p.y, p.w, p.h});
    }
    // Taken while the surface is still locked, since its pixels are read directly. The whole
    // window is converted, borders included.
    if (capture) {
        std::vector<std::uint32_t> argb(static_cast<std::size_t>(output.w) *
                                        static_cast<std::size_t>(output.h));
        std::string error;
        if (SDL_ConvertPixels(output.w, output.h, surface->format->format, surface->pixels,
                              surface->pitch, SDL_PIXELFORMAT_ARGB8888, argb.data(),
                              output.w * 4) != 0)
            error = SDL_GetError();
        else
            write_rgb_png(settings_.capture_path, argb, output.w, output.h, error);
        // A failed capture is only reported; the frame still goes to the screen.
        if (!error.empty()) std::fprintf(stderr, "vgapan: window capture: %s\n", error.c_str());
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    // The fill touched the borders as well, so the whole surface has to be sent, not only the
    // picture's rectangle.
    if (whole) return SDL_UpdateWindowSurface(shown.window) == 0;
    // An empty list is a success: a capture of an unchanged frame, or a frame that differs only in
    // its start address, has nothing to send.
    return changed.empty() || SDL_UpdateWindowSurfaceRects(shown.window, changed.data(),
                                                           static_cast<int>(changed.size())) == 0;
}

bool WindowPresenter::render_with_renderer(Shown& shown, bool capture) {
    if (shown.renderer == nullptr) return false;
    SDL_Renderer* r = shown.renderer;
    const pc::Frame& f = shown.frame.frame;
    const Size frame{f.width, f.height};
    const Size screen = shown.frame.virtual_screen;
    // An empty virtual screen rules the map out, because map_to_window() divides by its width and
    // height.
    const bool map = settings_.map && shown.frame.memory && screen.w > 0 && screen.h > 0;

    Size output;
    SDL_GetRendererOutputSize(r, &output.w, &output.h);
    const Layout layout = place_in_window({frame, screen, map}, output, settings_.scale);
    shown.stats.picture_scale = layout.scale;
    const ArgbPalette colours = argb_palette(f.palette);

    // The frame in its own pixels.
    if (!ensure_texture(r, shown.frame_texture, shown.frame_texture_size, frame,
                        SDL_TEXTUREACCESS_STREAMING, SDL_ScaleModeNearest))
        return false;
    void* texels = nullptr;
    int pitch = 0;
    // The lock gives memory for writing, not the old texels, so the whole frame is written each
    // time. The pitch may exceed the frame's width and is passed on in pixels.
    if (SDL_LockTexture(shown.frame_texture.get(), nullptr, &texels, &pitch) == 0) {
        pc::frame_to_xrgb(f, static_cast<std::uint32_t*>(texels), pitch / 4);
        SDL_UnlockTexture(shown.frame_texture.get());
    }

    // Enlarged by whole pixels first; where the shape asks for a size that
    // is no whole multiple, the enlarged picture is filtered down to it.
    const SDL_Rect picture{layout.picture.x, layout.picture.y, layout.picture.w, layout.picture.h};
    SDL_Texture* picture_source = shown.frame_texture.get();
    const Size factors = prescale_factors(frame, {picture.w, picture.h});
    const Size enlarged{frame.w * factors.w, frame.h * factors.h};
    // The extra step is skipped where the enlarged size is already the picture's, as the
    // nearest-pixel copy gives that directly, and where neither factor exceeds 1. With factors 3
    // and 4, a 320x200 frame becomes 960x800 before filtering. If the texture cannot be made, the
    // plain frame is stretched instead.
    if (shown.render_targets && !(enlarged == Size{picture.w, picture.h}) &&
        (factors.w > 1 || factors.h > 1) &&
        ensure_texture(r, shown.prescaled_texture, shown.prescaled_size, enlarged,
                       SDL_TEXTUREACCESS_TARGET, SDL_ScaleModeLinear)) {
        SDL_SetRenderTarget(r, shown.prescaled_texture.get());
        SDL_RenderCopy(r, shown.frame_texture.get(), nullptr, nullptr);
        // Back to the window before anything else is drawn, or the picture would land in the
        // texture.
        SDL_SetRenderTarget(r, nullptr);
        picture_source = shown.prescaled_texture.get();
    }

    // The border needs painting only where the picture leaves some.
    if (map || picture.x > 0 || picture.y > 0 || picture.w < output.w || picture.h < output.h) {
        // SDL does not promise the back buffer's content after a present, so any part the picture
        // leaves free must be cleared again for each drawing.
        set_draw_colour(r, map ? MAP_BACKGROUND : SDL_Color{0, 0, 0, 255});
        SDL_RenderClear(r);
    }
    SDL_RenderCopy(r, picture_source, nullptr, &picture);

    // Without a map texture the picture is still presented, just with no map.
    if (map && ensure_texture(r, shown.map_texture, shown.map_texture_size, screen,
                              SDL_TEXTUREACCESS_STREAMING, SDL_ScaleModeLinear)) {
        if (SDL_LockTexture(shown.map_texture.get(), nullptr, &texels, &pitch) == 0) {
            render_virtual_screen(*shown.frame.memory, f.bytes_per_line, screen, colours,
                                  static_cast<std::uint32_t*>(texels), pitch / 4);
            SDL_UnlockTexture(shown.map_texture.get());
        }
        const SDL_Rect whole{layout.map.x, layout.map.y, layout.map.w, layout.map.h};
        // The outline grows with the map but never falls below 2 pixels: a map 960 high gets 3,
        // one 320 high gets 2.
        const int thickness = std::max(2, layout.map.h / 320);
        draw_frame_around(r, whole, 1, MAP_FRAME);
        // The modulation stays with the texture until changed, so it is put back to 255 before the
        // bright pieces are copied. At 96, a channel value of 200 comes out at about 75.
        SDL_SetTextureColorMod(shown.map_texture.get(), MAP_DIM, MAP_DIM, MAP_DIM);
        SDL_RenderCopy(r, shown.map_texture.get(), nullptr, &whole);
        SDL_SetTextureColorMod(shown.map_texture.get(), 255, 255, 255);
        const auto pieces =
            view_pieces(f.start_address, f.pel_panning, f.bytes_per_line, frame, screen);
        for (const Rect& piece : pieces) {
            // The map texture has one texel per virtual-screen pixel, so a piece serves as the
            // source rectangle unchanged.
            const SDL_Rect source{piece.x, piece.y, piece.w, piece.h};
            const SDL_Rect target = map_to_window(piece, layout.map, screen);
            SDL_RenderCopy(r, shown.map_texture.get(), &source, &target);
        }
        // A second pass, so that no piece copied later can cover the outline of an earlier one.
        for (const Rect& piece : pieces) {
            const SDL_Rect target = map_to_window(piece, layout.map, screen);
            draw_frame_around(r, target, thickness, VIEW_OUTLINE);
            // Grown by the outline's thickness, so the dark ring falls just outside it: with
            // thickness 3 the outline takes rings 1 to 3 and the shadow ring 4.
            const SDL_Rect outer{target.x - thickness, target.y - thickness,
                                 target.w + 2 * thickness, target.h + 2 * thickness};
            draw_frame_around(r, outer, 1, VIEW_SHADOW);
        }
    }

    if (capture) {
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(output.w) *
                                          static_cast<std::size_t>(output.h));
        std::string error;
        // Must come before the present, after which the drawn pixels can no longer be relied on. A
        // null rectangle reads the whole output, which is the size `pixels` was given.
        if (SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                                 output.w * 4) != 0)
            error = SDL_GetError();
        else
            write_rgb_png(settings_.capture_path, pixels, output.w, output.h, error);
        if (!error.empty()) std::fprintf(stderr, "vgapan: window capture: %s\n", error.c_str());
    }
    SDL_RenderPresent(r);
    return true;
}

} // namespace host
