/*
 * Puts the newest frame on the screen in one of two ways: straight into the pixels of the window
 * surface, or through an SDL renderer. render() checks the frame, compares it with the record of
 * what was last presented, and calls the drawing method that fits, or neither where the renderer
 * already shows the same picture. A successful draw updates that record and a failed one
 * invalidates it. The direct way also uses the record to find which pixels changed, so it must
 * still describe the previous frame while drawing runs. Both ways take their places from the same
 * layout function and write any capture before they present.
 */
#include "host/files/png_writer.h"
#include "host/pixels/frame_pixels.h"
#include "host/window/map.h"
#include "host/window/map_painter.h"
#include "host/window/presenter_state.h"
#include "host/window/scaler.h"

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

// The casts keep the low byte of each shifted value and the alpha byte is replaced by 255:
// 0x00102030 becomes red 16, green 32, blue 48, opaque.
SDL_Color sdl_colour(std::uint32_t argb) {
    return {static_cast<Uint8>(argb >> 16), static_cast<Uint8>(argb >> 8), static_cast<Uint8>(argb),
            255};
}

// Changed parts of the window surface are sent to the display server as
// rectangles. Two go as one where that adds no more than this many
// unchanged pixels: a request of its own costs the server about as much.
constexpr long JOIN_AT_MOST_UNCHANGED = 4096;

long area(const SDL_Rect& r) {
    return static_cast<long>(r.w) * r.h;
}

// The smallest rectangle that holds both, with whatever lies between them: {0,0,10,10} and
// {20,0,10,10} give {0,0,30,10}.
SDL_Rect joined(const SDL_Rect& a, const SDL_Rect& b) {
    const int x0 = std::min(a.x, b.x);
    const int y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.w, b.x + b.w);
    const int y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

// `b` was written after `a`, below it or beside it.
bool worth_joining(const SDL_Rect& a, const SDL_Rect& b) {
    // What the joined rectangle covers beyond the two is the cost of joining. Two strips of 100 by
    // 10 with 40 lines between them join to 100 by 60, which adds 6000 - 2000 = 4000 pixels, so
    // they go as one; with 41 lines between them it is 4100 and they stay apart. Overlapping
    // pixels are subtracted twice, which favours joining.
    return area(joined(a, b)) - area(a) - area(b) <= JOIN_AT_MOST_UNCHANGED;
}

void set_draw_colour(SDL_Renderer* r, SDL_Color c) {
    SDL_SetRenderDrawColor(r, c.r, c.g, c.b, c.a);
}

SDL_Rect to_sdl(const Rect& r) {
    return {r.x, r.y, r.w, r.h};
}

// The rings start one pixel outside `rect` and grow outwards, so what was drawn inside it stays
// visible. A thickness of 2 around {10,10,20,20} draws {9,9,22,22} and {8,8,24,24}.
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
    // Neither `access` nor `scale_mode` is compared here, so each texture must be asked for with
    // the same two every time. A new texture holds no picture until the caller fills it.
    if (texture && size == want) return true;
    texture.reset(SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, access, want.w, want.h));
    // After a failure the size is reset along with the texture, so the next call tries again.
    size = texture ? want : Size{};
    if (texture) SDL_SetTextureScaleMode(texture.get(), scale_mode);
    return texture != nullptr;
}

} // namespace

namespace window_detail {

std::string window_title(std::uint8_t mode, Size frame, Size virtual_screen) {
    // snprintf cuts the text at the end of the buffer and terminates it. render() compares the
    // result with the title in place, so equal arguments must give equal text.
    char text[160];
    std::snprintf(
        text, sizeof text,
        "vgapan \xE2\x80\x94 mode %02Xh, %d\xC3\x97%d window on a %d\xC3\x97%d virtual screen",
        mode, frame.w, frame.h, virtual_screen.w, virtual_screen.h);
    return text;
}

// Mesa's llvmpipe and softpipe, as on a host without a graphics card.
bool renders_on_cpu(SDL_Renderer* renderer) {
    // The renderer's OpenGL context must be current on the calling thread, as glGetString answers
    // for that context. Each step that gets no answer returns false, which treats the renderer as
    // not drawing on the processor.
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr) return false;
    // SDL names its OpenGL and OpenGL ES renderers with this common start. Others have no GL
    // driver name to ask for.
    if (std::string_view(info.name).substr(0, 6) != "opengl") return false;
    constexpr unsigned GL_RENDERER_NAME = 0x1F01; // glGetString(GL_RENDERER)
    using GetString = const unsigned char* (*)(unsigned);
    // Looked up through SDL, so that the program need not link to an OpenGL library itself.
    const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (get_string == nullptr) return false;
    const unsigned char* name = get_string(GL_RENDERER_NAME);
    if (name == nullptr) return false;
    const std::string_view gl(reinterpret_cast<const char*>(name));
    // Searched for anywhere in the text, since drivers add details such as the processor's vector
    // width to their name.
    return gl.find("llvmpipe") != gl.npos || gl.find("softpipe") != gl.npos ||
           gl.find("Software Rasterizer") != gl.npos || gl.find("SWR") != gl.npos;
}

} // namespace window_detail

// True where drawing `next` would give the picture already presented. The pixels are palette
// indices, so the palette has to match as well. The short fields are compared first and the pixel
// array last, which spares the long comparison when something else already differs.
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
    // With a map, memory missing on either side counts as a difference, so the map is drawn rather
    // than assumed to be there.
    return next.memory && memory &&
           std::memcmp(next.memory->cells.data(), memory->cells.data(), sizeof memory->cells) == 0;
}

// To be called after a successful draw with the size drawn to. The frame and the memory are
// copied, because the next hand-over replaces the contents of `shown`. The block for the memory is
// allocated once and then reused.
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
    // The drawing reads width times height pixels without further checks, so a shorter array is
    // turned away here; a longer one is accepted.
    if (frame.w <= 0 || frame.h <= 0 ||
        f.pixels.size() < static_cast<std::size_t>(frame.w) * static_cast<std::size_t>(frame.h))
        return;
    const std::string title =
        window_detail::window_title(f.mode, frame, shown.frame.virtual_screen);
    if (title != shown.title) {
        shown.title = title;
        SDL_SetWindowTitle(shown.window, title.c_str());
    }
    // A frame with the same pixels and view as the one on the screen (the
    // demo waiting, or 70 Hz content that did not move) is on the screen
    // already: it counts as shown without being drawn and sent again (in the
    // window's own pixels nothing of it is, as nothing of it changed).
    Size output;
    if (shown.direct) {
        if (const SDL_Surface* surface = SDL_GetWindowSurface(shown.window))
            output = {surface->w, surface->h};
    } else if (shown.renderer != nullptr) {
        SDL_GetRendererOutputSize(shown.renderer, &output.w, &output.h);
    }
    // The window's own pixels are drawn only where they change anyway; the
    // map's memory is kept for the comparison only where a renderer draws.
    const bool map = settings_.map && shown.frame.memory != nullptr && !shown.direct;
    // The request is used up even if the drawing then fails. The record invalidated below makes
    // the next render draw again all the same.
    const bool repaint = std::exchange(shown.repaint, false);
    // No surface equals null, so render_direct() will take the surface as new and paint all of it.
    if (repaint) shown.direct_surface = nullptr; // the borders too
    // A capture needs a fresh drawing to read back. The direct way goes in every time, as it finds
    // out for itself what changed and may end up sending nothing.
    if (capture || repaint || shown.direct || !shown.presented.shows(shown.frame, output, map)) {
        const bool presented =
            shown.direct ? render_direct(shown, capture) : render_with_renderer(shown, capture);
        // Returning here leaves the frame uncounted, so a later render that succeeds can still
        // count it.
        if (!presented) {
            shown.presented.valid = false;
            return;
        }
        // Has to follow the drawing: render_direct() compares the new frame with the old record,
        // and updating it earlier would make every frame look unchanged.
        shown.presented.remember(shown.frame, output, map);
    }
    // A frame drawn again (the window exposed, or closing) is no new frame.
    if (std::exchange(shown.frame_counted, true)) return;
    const auto now = SteadyClock::now();
    // Timed from the moment the mode set was requested, so the making of the window is included:
    // 0.25 s is stored as 250 ms.
    if (shown.stats.frames_shown == 0) {
        shown.first_shown = now;
        shown.stats.mode_set_to_first_picture_ms = 1000.0 * seconds_between(shown.opened_at, now);
    }
    shown.last_shown = now;
    ++shown.stats.frames_shown;
}

// Draws into the surface that SDL keeps for the window, which must have pixels of 32 bits and is
// not freed here. The surface keeps its contents between calls, so a frame in the same place needs
// just its changes written. `changed` gathers the rectangles to send, and nothing reaches the
// display until the update at the end.
bool WindowPresenter::render_direct(Shown& shown, bool capture) {
    SDL_Surface* surface = SDL_GetWindowSurface(shown.window);
    if (surface == nullptr) return false;
    const pc::Frame& f = shown.frame.frame;
    const Size frame{f.width, f.height};
    const Size screen = shown.frame.virtual_screen;
    // The map also needs the frame to carry its memory and a screen with an area; without them the
    // picture is laid out alone.
    const bool map = settings_.map && shown.frame.memory && screen.w > 0 && screen.h > 0;
    const Size output{surface->w, surface->h};
    const Layout layout = place_in_window({frame, screen, map}, output, settings_.scale);
    shown.stats.picture_scale = layout.scale;
    const Rect& p = layout.picture;
    // The borders are painted only when the picture or the map moved or the
    // surface is new.
    const bool whole = surface != shown.direct_surface || !(p == shown.direct_picture) ||
                       !(layout.map == shown.direct_map);
    // This fill wipes the old picture and map too, which is why both must then be drawn in full.
    if (whole) {
        const std::uint32_t border = map ? MapStyle::BACKGROUND : 0xFF000000u;
        SDL_FillRect(surface, nullptr,
                     SDL_MapRGB(surface->format, static_cast<Uint8>(border >> 16),
                                static_cast<Uint8>(border >> 8), static_cast<Uint8>(border)));
    }
    shown.direct_surface = surface;
    shown.direct_picture = p;
    shown.direct_map = layout.map;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    // The surface gives its line length in bytes, while the pointers below step in whole pixels. A
    // line can be longer than the window is wide, so the width must not be used in its place.
    const int pitch = surface->pitch / 4;
    auto* pixels = static_cast<std::uint32_t*>(surface->pixels);
    std::uint32_t* picture = pixels + static_cast<std::ptrdiff_t>(p.y) * pitch + p.x;
    const ArgbPalette colours = argb_palette(f.palette);
    // Where the window shows the last frame in the same place and colours,
    // only the parts of lines that show changed pixels are drawn and sent
    // (and a capture is of the window as those updates left it).
    const Shown::Presented& last = shown.presented;
    // Equal sizes let the two pixel arrays be compared place by place. The palette is part of the
    // test because a new colour changes the screen even where the index stays the same.
    const bool in_place = !whole && last.valid && last.output == output &&
                          last.frame.width == f.width && last.frame.height == f.height &&
                          last.frame.pixels.size() == f.pixels.size() &&
                          last.frame.palette == f.palette;
    std::vector<SDL_Rect> changed;
    // Each rectangle is tried against the last one alone, so they should come in order from top to
    // bottom. A join may take in unchanged pixels; the surface holds the right values for those as
    // well.
    auto send = [&](const Rect& r) {
        const SDL_Rect next = to_sdl(r);
        if (!changed.empty() && worth_joining(changed.back(), next))
            changed.back() = joined(changed.back(), next);
        else
            changed.push_back(next);
    };
    if (in_place) {
        // The rectangles come back relative to the picture, and the surface needs them relative to
        // the window: with the picture at (20,10), {5,8,16,2} is sent as {25,18,16,2}.
        for (const Rect& r : shown.scaler.scale_changes(f.pixels.data(), last.frame.pixels.data(),
                                                        frame, colours, {p.w, p.h}, picture, pitch))
            send({p.x + r.x, p.y + r.y, r.w, r.h});
    } else {
        shown.scaler.scale(f.pixels.data(), frame, colours, {p.w, p.h}, picture, pitch);
        send(p);
    }
    if (map) {
        // The map with its outlines, right of the picture.
        const int reach = MapStyle::thickness(layout.map.h) + 1;
        const int right_of_picture = p.x + p.w;
        const int top = std::max(0, layout.map.y - reach);
        // The outline may reach past the map's edge but not into the picture, which would not be
        // redrawn there while in place. With a picture ending at 640, a map at 642 and a reach of
        // 3, the left edge is 640 and not 639.
        const int left = std::max(right_of_picture, layout.map.x - reach);
        const MapCanvas canvas{layout.map,
                               {left, top,
                                std::min(output.w, layout.map.x + layout.map.w + reach) - left,
                                std::min(output.h, layout.map.y + layout.map.h + reach) - top},
                               screen,
                               pixels,
                               pitch};
        const auto pieces =
            view_pieces(f.start_address, f.pel_panning, f.bytes_per_line, frame, screen);
        // The frame's size is not asked for here, as the map is painted from video memory and the
        // view reaches it through `pieces`.
        const bool map_in_place =
            !whole && last.valid && last.output == output && last.frame.palette == f.palette;
        std::vector<Rect> painted = shown.map_painter.paint(*shown.frame.memory, f.bytes_per_line,
                                                            colours, pieces, canvas, map_in_place);
        // Brings rectangles of similar height next to each other, so that send() finds more of
        // them worth joining.
        std::sort(painted.begin(), painted.end(),
                  [](const Rect& a, const Rect& b) { return a.y < b.y; });
        for (const Rect& r : painted) send(r);
    }
    // Reads the whole surface, including parts left from earlier frames, while it is still locked.
    // A failed capture is reported and the window is updated all the same.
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
        if (!error.empty()) std::fprintf(stderr, "vgapan: window capture: %s\n", error.c_str());
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    // The borders were painted without being added to `changed`, so the whole surface goes out.
    // Otherwise an empty list counts as success, since the window already shows this frame.
    if (whole) return SDL_UpdateWindowSurface(shown.window) == 0;
    return changed.empty() || SDL_UpdateWindowSurfaceRects(shown.window, changed.data(),
                                                           static_cast<int>(changed.size())) == 0;
}

// Builds the whole output anew on each call, because a renderer's back buffer need not keep its
// contents after a present. The order matters: border, picture, dimmed map, bright view, outlines,
// each over the one before.
bool WindowPresenter::render_with_renderer(Shown& shown, bool capture) {
    if (shown.renderer == nullptr) return false;
    SDL_Renderer* r = shown.renderer;
    const pc::Frame& f = shown.frame.frame;
    const Size frame{f.width, f.height};
    const Size screen = shown.frame.virtual_screen;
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
    if (SDL_LockTexture(shown.frame_texture.get(), nullptr, &texels, &pitch) == 0) {
        // The texture's lines may be longer than the frame's, so the pitch SDL returned is passed
        // on, in pixels.
        host::frame_to_xrgb(f, static_cast<std::uint32_t*>(texels), pitch / 4);
        SDL_UnlockTexture(shown.frame_texture.get());
    }

    // Enlarged by whole pixels first; where the shape asks for a size that
    // is no whole multiple, the enlarged picture is filtered down to it.
    const SDL_Rect picture{layout.picture.x, layout.picture.y, layout.picture.w, layout.picture.h};
    SDL_Texture* picture_source = shown.frame_texture.get();
    const Size factors = prescale_factors(frame, {picture.w, picture.h});
    const Size enlarged{frame.w * factors.w, frame.h * factors.h};
    // With factors of 2 and 3 a frame of 320 by 200 is enlarged to 640 by 600. If that is already
    // the picture's size, or both factors are 1, the extra step gains nothing. Where it is skipped
    // or its texture cannot be made, the frame's own texture is stretched straight to the picture.
    if (shown.render_targets && !(enlarged == Size{picture.w, picture.h}) &&
        (factors.w > 1 || factors.h > 1) &&
        ensure_texture(r, shown.prescaled_texture, shown.prescaled_size, enlarged,
                       SDL_TEXTUREACCESS_TARGET, SDL_ScaleModeLinear)) {
        // The frame's texture is copied without filtering, so its pixels become even blocks; the
        // linear filter acts later, when this texture is drawn at the picture's size. The target
        // must be set back to null, or the rest would be drawn into the texture instead of the
        // window.
        SDL_SetRenderTarget(r, shown.prescaled_texture.get());
        SDL_RenderCopy(r, shown.frame_texture.get(), nullptr, nullptr);
        SDL_SetRenderTarget(r, nullptr);
        picture_source = shown.prescaled_texture.get();
    }

    // The border needs painting only where the picture leaves some.
    if (map || picture.x > 0 || picture.y > 0 || picture.w < output.w || picture.h < output.h) {
        set_draw_colour(r, map ? sdl_colour(MapStyle::BACKGROUND) : SDL_Color{0, 0, 0, 255});
        SDL_RenderClear(r);
    }
    SDL_RenderCopy(r, picture_source, nullptr, &picture);

    // If the map's texture cannot be made, the picture is still presented without it.
    if (map && ensure_texture(r, shown.map_texture, shown.map_texture_size, screen,
                              SDL_TEXTUREACCESS_STREAMING, SDL_ScaleModeLinear)) {
        if (SDL_LockTexture(shown.map_texture.get(), nullptr, &texels, &pitch) == 0) {
            render_virtual_screen(*shown.frame.memory, f.bytes_per_line, screen, colours,
                                  static_cast<std::uint32_t*>(texels), pitch / 4);
            SDL_UnlockTexture(shown.map_texture.get());
        }
        const SDL_Rect whole{layout.map.x, layout.map.y, layout.map.w, layout.map.h};
        const int thickness = MapStyle::thickness(layout.map.h);
        draw_frame_around(r, whole, 1, sdl_colour(MapStyle::FRAME));
        constexpr auto DIM = static_cast<Uint8>(MapStyle::DIM);
        // Scales each colour channel by DIM/255 in the copies that follow, without touching the
        // texels. One texture thus serves for the dimmed map and, once set back to 255, for the
        // bright view over it.
        SDL_SetTextureColorMod(shown.map_texture.get(), DIM, DIM, DIM);
        SDL_RenderCopy(r, shown.map_texture.get(), nullptr, &whole);
        SDL_SetTextureColorMod(shown.map_texture.get(), 255, 255, 255);
        const auto pieces =
            view_pieces(f.start_address, f.pel_panning, f.bytes_per_line, frame, screen);
        for (const Rect& piece : pieces) {
            const SDL_Rect source{piece.x, piece.y, piece.w, piece.h};
            const SDL_Rect target = to_sdl(map_piece_on_window(piece, layout.map, screen));
            SDL_RenderCopy(r, shown.map_texture.get(), &source, &target);
        }
        // A second loop, so that the pixels of one piece cannot cover the outline of another.
        for (const Rect& piece : pieces) {
            const SDL_Rect target = to_sdl(map_piece_on_window(piece, layout.map, screen));
            draw_frame_around(r, target, thickness, sdl_colour(MapStyle::OUTLINE));
            // The shadow goes one pixel outside the outline. At a thickness of 2, a target of
            // {100,50,40,30} gives an outer edge of {98,48,44,34} and a shadow ring of
            // {97,47,46,36}.
            const SDL_Rect outer{target.x - thickness, target.y - thickness,
                                 target.w + 2 * thickness, target.h + 2 * thickness};
            draw_frame_around(r, outer, 1, sdl_colour(MapStyle::SHADOW));
        }
    }

    // Read before the present, after which the back buffer's contents are no longer defined. An
    // error here does not keep the frame from being shown.
    if (capture) {
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(output.w) *
                                          static_cast<std::size_t>(output.h));
        std::string error;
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
