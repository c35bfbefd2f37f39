// Drawing frames into the open window, by one of two paths chosen once, when
// the window opens: an SDL renderer (renderer_drawing.h), or the processor
// straight into the window's own pixels (surface_drawing.h). Both draw from
// one DrawPlan. A frame that shows exactly what the window shows already is
// not drawn and sent again.
#pragma once

#include "host/picture/draw_plan.h"
#include "host/picture/frame_slot.h"
#include "host/picture/render_choice.h"
#include "pc/frame.h"
#include "pc/video_memory.h"

#include <SDL.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace host {

// One way of drawing into the window.
class Drawing {
public:
    virtual ~Drawing() = default;

    virtual const std::string& name() const = 0; // the renderer's, for the figures
    virtual bool vsync() const = 0;
    virtual Size output_size() const = 0; // the window's pixels
    // Whether it draws only what differs from the frame the window shows
    // (which it is handed) rather than the whole window every time (and is
    // spared a frame the window shows already).
    virtual bool draws_changes() const = 0;

    // Paints the window black and shows it.
    virtual void clear() = 0;
    // Draws and shows `frame` (with `memory` where the plan has the map) as
    // `plan` says. `shown` is the frame the window shows in the same place
    // and colours, or null, and `changed` the areas of `frame` that differ
    // from it (host/picture/frame_changes.h); `whole` asks for everything to
    // be drawn and sent. With a `capture_path` the window is also written to
    // that PNG.
    virtual bool draw(const DrawPlan& plan, const pc::Frame& frame, const pc::VideoMemory* memory,
                      const pc::Frame* shown, const std::vector<PixelRect>& changed, bool whole,
                      const std::string& capture_path) = 0;
};

// The drawing for `window` by `path`: a renderer (with vsync where the host's
// renderer has it; it blocks only the window thread), or the window's own
// pixels where they are 32-bit XRGB and SDL's software renderer where they
// are not. Null, with `error` saying why, where nothing can draw there.
std::unique_ptr<Drawing> make_drawing(SDL_Window* window, DrawPath path, std::string& error);

struct DrawSettings {
    bool map = false;         // the map beside the picture, where the frame has memory
    std::optional<int> scale; // at most this integer factor
};

// The open window's drawing, and what it shows.
class WindowDrawing {
public:
    // Sets up drawing into `window` by `path` (make_drawing). Empty, or why
    // it cannot draw there.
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
    // time do not count), its memory where the map is compared.
    struct Presented {
        bool valid = false;
        pc::Frame frame;
        std::unique_ptr<pc::VideoMemory> memory;
        Size virtual_screen;
        Size output;
        bool shows(const ShownFrame& next, Size output, bool map) const;
        // Now shows `shown`; where `changed` is given, it differs from what
        // was shown only there.
        void remember(const ShownFrame& shown, Size output, bool map,
                      const std::vector<PixelRect>* changed);
    };

    std::unique_ptr<Drawing> drawing_;
    Presented presented_;
    std::vector<PixelRect> changed_; // of the frame drawn, against the one shown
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
