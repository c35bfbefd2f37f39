#include "host/picture/render_choice.h"

#include <filesystem>
#include <system_error>

namespace host {

std::optional<DrawPath> choose_draw_path(const RenderFacts& facts) {
    if (facts.renderer_named) return DrawPath::Renderer;
    // Without a graphics device the only OpenGL there is runs on the
    // processor; loading it just to see that costs a tenth of a second.
    if (!facts.graphics_device) return DrawPath::Processor;
    if (!facts.gl_renderer) return std::nullopt;
    return gl_renders_on_processor(*facts.gl_renderer) ? DrawPath::Processor : DrawPath::Renderer;
}

// Mesa's llvmpipe and softpipe, its classic software rasteriser and SWR.
bool gl_renders_on_processor(std::string_view gl) {
    for (const std::string_view name : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"})
        if (gl.find(name) != gl.npos) return true;
    return false;
}

bool graphics_device_present(const DeviceNodes& nodes) {
    if (nodes.nvidia) return true;
    if (!nodes.dri) return false;
    if (!nodes.dri_listed) return true; // there, but not to be read: let the renderer tell
    for (const std::string& name : nodes.dri_entries)
        if (name.rfind("card", 0) == 0 || name.rfind("renderD", 0) == 0) return true;
    return false;
}

DeviceNodes device_nodes() {
    DeviceNodes nodes;
#if defined(__linux__)
    std::error_code error;
    nodes.nvidia = std::filesystem::exists("/dev/nvidiactl", error);
    nodes.dri = std::filesystem::is_directory("/dev/dri", error);
    if (!nodes.dri) return nodes;
    std::filesystem::directory_iterator entries("/dev/dri", error);
    nodes.dri_listed = !error;
    if (error) return nodes;
    for (const auto& entry : entries) nodes.dri_entries.push_back(entry.path().filename().string());
#else
    nodes.nvidia = true; // no way to tell: the renderer will
#endif
    return nodes;
}

} // namespace host
