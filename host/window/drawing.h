// Drawing frames into the open window, by one of two paths chosen when the
// window opens: an SDL renderer (renderer_drawing.h), or the processor
// straight into the window's own pixels (cpu/). Both draw from one
// DrawPlan. A frame that shows exactly what the window shows already is not
// drawn and sent again.
#pragma once

#include "host/picture/frame_slot.h"
#include "host/picture/render_choice.h"

#include <SDL.h>

#include <memory>
#include <optional>
#include <string>

namespace host {

class RendererDrawing;
class SurfaceDrawing;

struct DrawSettings {
    bool map = false;         // the map beside the picture, where the frame has memory
    std::optional<int> scale; // at most this integer factor
};

class WindowDrawing {
public:
    WindowDrawing();
    ~WindowDrawing();
    WindowDrawing(const WindowDrawing&) = delete;
    WindowDrawing& operator=(const WindowDrawing&) = delete;

    // Sets up drawing into `window` by `path`: with vsync where the host's
    // renderer has it (it blocks only the window thread). Empty, or why it
    // cannot draw there.
    std::string attach(SDL_Window* window, DrawPath path);
    void detach();
    // The window shows nothing drawn yet (it opened, or took a new mode).
    void clear();
    // What the window showed may be gone (it was exposed or resized): the
    // next frame is drawn whole.
    void repaint() { repaint_ = true; }

    // Draws and presents `frame` unless the window shows it already; with a
    // `capture_path`, draws it in any case and writes the window to that PNG.
    // False where it could not be drawn.
    bool draw(const ShownFrame& frame, const DrawSettings& settings,
              const std::string& capture_path);

    const std::string& name() const { return name_; }
    bool vsync() const { return vsync_; }
    int picture_scale() const { return picture_scale_; }

private:
    // What the window shows now: its pixels and view (the frame number and
    // time do not count), its memory where the map is drawn by the renderer.
    struct Presented {
        bool valid = false;
        pc::Frame frame;
        std::unique_ptr<pc::VideoMemory> memory;
        Size virtual_screen;
        Size output;
        bool shows(const ShownFrame& next, Size output, bool map) const;
        void remember(const ShownFrame& shown, Size output, bool map);
    };
    Size output_size() const;

    SDL_Window* window_ = nullptr;
    std::unique_ptr<RendererDrawing> renderer_;
    std::unique_ptr<SurfaceDrawing> surface_;
    Presented presented_;
    bool repaint_ = false;
    std::string name_;
    bool vsync_ = false;
    int picture_scale_ = 0;
};

// Which way to draw (host/picture/render_choice.h): the facts gathered,
// loading OpenGL only where they need it, and the decision. On the window
// thread, with SDL video started.
DrawPath probe_draw_path();

// Writes a capture of the window, `argb` (ARGB8888) of `size`, as an RGB PNG,
// or says on standard error why it could not be had (`read_error`) or written.
void write_window_capture(const std::string& path, const std::vector<std::uint32_t>& argb,
                          Size size, const std::string& read_error);

} // namespace host
