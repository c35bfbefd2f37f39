#include "host/window/drawing.h"

#include "host/files/png_writer.h"
#include "host/picture/draw_plan.h"
#include "host/window/renderer_drawing.h"
#include "host/window/surface_drawing.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace host {

WindowDrawing::WindowDrawing() = default;
WindowDrawing::~WindowDrawing() {
    detach();
}

std::string WindowDrawing::attach(SDL_Window* window, DrawPath path) {
    detach();
    window_ = window;
    SDL_Renderer* renderer = nullptr;
    if (path == DrawPath::Renderer)
        renderer =
            SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (renderer == nullptr) {
        // The window's own pixels, without a texture in between: drawn here
        // where they are 32-bit XRGB, else by SDL's software renderer.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (SurfaceDrawing::suits(window)) {
            surface_ = std::make_unique<SurfaceDrawing>();
            name_ = "window surface";
            vsync_ = false;
            clear();
            return {};
        }
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (renderer == nullptr) {
        window_ = nullptr;
        return SDL_GetError();
    }
    renderer_ = std::make_unique<RendererDrawing>(renderer);
    name_ = renderer_->name();
    vsync_ = renderer_->vsync();
    clear();
    return {};
}

void WindowDrawing::detach() {
    renderer_.reset();
    surface_.reset();
    window_ = nullptr;
    presented_.valid = false;
}

void WindowDrawing::clear() {
    presented_.valid = false;
    if (surface_) {
        surface_->clear(window_);
    } else if (renderer_) {
        renderer_->clear();
    }
}

Size WindowDrawing::output_size() const {
    Size output;
    if (surface_) {
        if (const SDL_Surface* surface = SDL_GetWindowSurface(window_))
            output = {surface->w, surface->h};
    } else if (renderer_) {
        output = renderer_->output_size();
    }
    return output;
}

bool WindowDrawing::draw(const ShownFrame& shown, const DrawSettings& settings,
                         const std::string& capture_path) {
    if (window_ == nullptr) return false;
    const Size output = output_size();
    // The window's own pixels are drawn only where they change anyway; the
    // map's memory is kept for the comparison only where a renderer draws.
    const bool compare_map = settings.map && shown.memory != nullptr && !surface_;
    const bool repaint = std::exchange(repaint_, false);
    const bool capture = !capture_path.empty();
    // A frame with the same pixels and view as the one on the screen (the
    // demo waiting, or 70 Hz content that did not move) is on the screen
    // already (in the window's own pixels nothing of it is drawn, as nothing
    // of it changed).
    if (!capture && !repaint && !surface_ && presented_.shows(shown, output, compare_map))
        return true;
    const pc::Frame& f = shown.frame;
    const DrawPlan plan = plan_drawing(
        f, shown.virtual_screen, settings.map && shown.memory != nullptr, output, settings.scale);
    picture_scale_ = plan.layout.scale;
    bool drawn = false;
    if (surface_) {
        // Where the window shows the last frame in the same place and
        // colours, only what changed is drawn and sent.
        const bool same_place = !repaint && presented_.valid && presented_.output == output &&
                                presented_.frame.width == f.width &&
                                presented_.frame.height == f.height &&
                                presented_.frame.pixels.size() == f.pixels.size() &&
                                presented_.frame.palette == f.palette;
        drawn = surface_->draw(window_, plan, f, shown.memory.get(),
                               same_place ? &presented_.frame : nullptr, repaint, capture_path);
    } else {
        drawn = renderer_->draw(plan, f, shown.memory.get(), capture_path);
    }
    if (!drawn) {
        presented_.valid = false;
        return false;
    }
    presented_.remember(shown, output, compare_map);
    return true;
}

bool WindowDrawing::Presented::shows(const ShownFrame& next, Size at, bool map) const {
    if (!valid || !(at == output) || !(next.virtual_screen == virtual_screen)) return false;
    const pc::Frame& a = next.frame;
    const pc::Frame& b = frame;
    if (a.width != b.width || a.height != b.height || a.mode != b.mode ||
        a.scan_lines_per_row != b.scan_lines_per_row || a.start_address != b.start_address ||
        a.pel_panning != b.pel_panning || a.bytes_per_line != b.bytes_per_line ||
        a.palette != b.palette || a.pixels != b.pixels)
        return false;
    if (!map) return true;
    return next.memory && memory &&
           std::memcmp(next.memory->cells.data(), memory->cells.data(), sizeof memory->cells) == 0;
}

void WindowDrawing::Presented::remember(const ShownFrame& shown, Size at, bool map) {
    valid = true;
    output = at;
    virtual_screen = shown.virtual_screen;
    frame = shown.frame;
    if (map && shown.memory) {
        if (!memory) memory = std::make_unique<pc::VideoMemory>();
        *memory = *shown.memory;
    }
}

void write_window_capture(const std::string& path, const std::vector<std::uint32_t>& argb,
                          Size size, const std::string& read_error) {
    std::string error = read_error;
    if (error.empty()) write_rgb_png(path, argb, size.w, size.h, error);
    if (!error.empty()) std::fprintf(stderr, "vgapan: window capture: %s\n", error.c_str());
}

} // namespace host
