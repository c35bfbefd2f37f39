#include "host/window/drawing.h"

#include "host/files/png_writer.h"
#include "host/picture/frame_changes.h"
#include "host/window/renderer_drawing.h"
#include "host/window/surface_drawing.h"
#include "host/window/xrender_drawing.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace host {

std::unique_ptr<Drawing> make_drawing(SDL_Window* window, DrawPath path, std::string& error) {
    SDL_Renderer* renderer = nullptr;
    if (path == DrawPath::Renderer)
        renderer =
            SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (renderer == nullptr) {
        // The window's own pixels, without a texture in between: drawn here
        // where they are 32-bit XRGB, else by SDL's software renderer.
        // On X, the server scales where it has RENDER.
        if (path == DrawPath::Processor)
            if (std::unique_ptr<Drawing> x = make_xrender_drawing(window)) return x;
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (SurfaceDrawing::suits(window)) return std::make_unique<SurfaceDrawing>(window);
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (renderer == nullptr) {
        error = SDL_GetError();
        return nullptr;
    }
    return std::make_unique<RendererDrawing>(renderer);
}

std::string WindowDrawing::attach(SDL_Window* window, DrawPath path) {
    detach();
    std::string error;
    drawing_ = make_drawing(window, path, error);
    if (!drawing_) return error;
    name_ = drawing_->name();
    vsync_ = drawing_->vsync();
    clear();
    return {};
}

void WindowDrawing::detach() {
    drawing_.reset();
    presented_.valid = false;
}

void WindowDrawing::clear() {
    presented_.valid = false;
    if (drawing_) drawing_->clear();
}

bool WindowDrawing::draw(const ShownFrame& shown, const DrawSettings& settings,
                         const std::string& capture_path) {
    if (!drawing_) return false;
    const Size output = drawing_->output_size();
    const bool changes_only = drawing_->draws_changes();
    // A drawing of only what changed compares as it draws; for one of the
    // whole window the map's memory is kept to compare with.
    const bool compare_map = settings.map && shown.memory != nullptr && !changes_only;
    const bool repaint = std::exchange(repaint_, false);
    const bool capture = !capture_path.empty();
    // A frame with the same pixels and view as the one on the screen (the
    // demo waiting, or 70 Hz content that did not move) is on the screen
    // already (in the window's own pixels nothing of it is drawn, as nothing
    // of it changed).
    if (!capture && !repaint && !changes_only && presented_.shows(shown, output, compare_map))
        return true;
    const pc::Frame& f = shown.frame;
    const DrawPlan plan = plan_drawing(
        f, shown.virtual_screen, settings.map && shown.memory != nullptr, output, settings.scale);
    picture_scale_ = plan.layout.scale;
    // Where the window shows the last frame in the same place and colours,
    // a drawing of what changed draws and sends only that.
    const bool same_place =
        !repaint && presented_.valid && presented_.output == output &&
        presented_.frame.width == f.width && presented_.frame.height == f.height &&
        presented_.frame.pixels.size() == f.pixels.size() && presented_.frame.palette == f.palette;
    // A drawing of what changed is told where the pixels changed, found
    // here once: the window keeps the frame it shows up to date from them.
    changed_.clear();
    const bool in_place = same_place && changes_only;
    if (in_place)
        changed_ =
            changed_areas(f.pixels.data(), presented_.frame.pixels.data(), {f.width, f.height});
    if (!drawing_->draw(plan, f, shown.memory.get(), same_place ? &presented_.frame : nullptr,
                        changed_, repaint, capture_path)) {
        presented_.valid = false;
        return false;
    }
    presented_.remember(shown, output, compare_map, in_place ? &changed_ : nullptr);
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

void WindowDrawing::Presented::remember(const ShownFrame& shown, Size at, bool map,
                                        const std::vector<PixelRect>* changed) {
    valid = true;
    output = at;
    virtual_screen = shown.virtual_screen;
    if (changed != nullptr && frame.pixels.size() == shown.frame.pixels.size()) {
        static_cast<pc::FrameInfo&>(frame) = shown.frame;
        const auto width = static_cast<std::size_t>(shown.frame.width);
        for (const PixelRect& a : *changed)
            for (int y = a.y; y < a.y + a.h; ++y) {
                const std::size_t at_row =
                    static_cast<std::size_t>(y) * width + static_cast<std::size_t>(a.x);
                std::memcpy(frame.pixels.data() + at_row, shown.frame.pixels.data() + at_row,
                            static_cast<std::size_t>(a.w));
            }
    } else {
        frame = shown.frame;
    }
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
