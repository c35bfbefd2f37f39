// The window thread's own state, shared by its two halves: the control of
// the window (window_presenter.cpp) and the drawing (window_presenter_draw.cpp).
#pragma once

#include "host/window/map_painter.h"
#include "host/window/presenter.h"
#include "host/window/scaler.h"

#include <SDL.h>

#include <chrono>
#include <memory>
#include <string>

namespace host {

namespace window_detail {

using SteadyClock = std::chrono::steady_clock;

struct TextureDeleter {
    void operator()(SDL_Texture* t) const {
        if (t != nullptr) SDL_DestroyTexture(t);
    }
};
using TexturePtr = std::unique_ptr<SDL_Texture, TextureDeleter>;

inline double seconds_between(SteadyClock::time_point from, SteadyClock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

std::string window_title(std::uint8_t mode, Size frame, Size virtual_screen);

// True for an OpenGL renderer whose GL is rasterised by the processor.
bool renders_on_cpu(SDL_Renderer* renderer);

// False where the system plainly has no graphics device a renderer could
// use (on Linux: no DRM node and no NVIDIA device); true where it may have
// one, or where it cannot tell.
bool graphics_device_present();

} // namespace window_detail

struct WindowPresenter::Shown {
    SDL_Window* window = nullptr;
    // Either a renderer, or (drawing on the processor without the map) the
    // window's own surface, written directly.
    SDL_Renderer* renderer = nullptr;
    bool direct = false;
    Rect direct_picture; // where the last direct frame went, to repaint borders on a change
    Rect direct_map;     // and its map
    SDL_Surface* direct_surface = nullptr;
    PictureScaler scaler;
    MapPainter map_painter;
    bool render_targets = false;
    bool vsync = false;
    std::string renderer_name;

    window_detail::TexturePtr frame_texture;
    Size frame_texture_size;
    window_detail::TexturePtr prescaled_texture;
    Size prescaled_size;
    window_detail::TexturePtr map_texture;
    Size map_texture_size;

    FrameData frame;
    bool has_frame = false;
    bool frame_counted = false; // among the frames shown
    // What the window shows now, so that a frame identical to it is not
    // drawn and sent again; `repaint` asks for the next one to be drawn
    // whatever (the window was exposed or resized).
    struct Presented {
        bool valid = false;
        pc::Frame frame; // its pixels and view; the frame number and time do not count
        std::unique_ptr<pc::VideoMemory> memory;
        Size virtual_screen;
        Size output;
        // Whether `next`, drawn at `output` (with the map: from its memory),
        // gives exactly the picture shown now.
        bool shows(const FrameData& next, Size output, bool map) const;
        void remember(const FrameData& shown, Size output, bool map);
    } presented;
    bool repaint = false;
    std::string title;
    bool close_key_sent = false;
    std::uint8_t text_scan = 0; // scan code of the key whose character comes as text

    window_detail::SteadyClock::time_point opened_at{};
    WindowStats stats;
    window_detail::SteadyClock::time_point first_shown{};
    window_detail::SteadyClock::time_point last_shown{};
};

} // namespace host
