// Which way the window draws: through an SDL renderer (accelerated, with
// vsync), or on the processor straight into the window's pixels. Where the
// only OpenGL there is runs on the processor (Mesa's llvmpipe on a machine
// without a graphics card, as under Xvfb), drawing the window's pixels
// directly costs a small part of what the renderer does. The decision is
// made here from the facts alone; the window's render_probe.cpp gathers them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

enum class DrawPath {
    Renderer,  // an accelerated renderer where there is one, else SDL's software renderer
    Processor, // the window's own pixels (SDL's software renderer where they are not XRGB)
};

struct RenderFacts {
    bool renderer_named = false; // SDL_RENDER_DRIVER names one: the user's choice stands
    bool graphics_device = true; // the system may have a graphics device
    // GL_RENDERER of the accelerated renderer, once one was made to ask it;
    // empty where that renderer is not OpenGL.
    std::optional<std::string> gl_renderer;
};

// The way to draw; nullopt where it takes the accelerated renderer's OpenGL
// name (gl_renderer) to tell.
std::optional<DrawPath> choose_draw_path(const RenderFacts& facts);

// Whether an OpenGL renderer of that name is rasterised by the processor.
bool gl_renders_on_processor(std::string_view gl_renderer);

// What /dev says about graphics devices.
struct DeviceNodes {
    bool nvidia = false; // /dev/nvidiactl
    bool dri = false;    // /dev/dri is a directory
    bool dri_listed = true;
    std::vector<std::string> dri_entries; // its names, where it could be listed
};

// False where the system plainly has none a renderer could use: every
// hardware renderer on Linux goes through a DRM node (card*, renderD*) or
// NVIDIA's own device. True where there may be one, or it cannot tell.
bool graphics_device_present(const DeviceNodes& nodes);

// This system's nodes (on systems other than Linux, one that may have a device).
DeviceNodes device_nodes();

} // namespace host
