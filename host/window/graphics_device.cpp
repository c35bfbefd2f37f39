// Whether a graphics device may be there, without loading any OpenGL: on
// Linux every hardware renderer goes through a DRM node in /dev/dri (Mesa's
// drivers, and virtual GPUs) or NVIDIA's own /dev/nvidiactl.
#include "host/window/presenter_state.h"

#include <filesystem>
#include <system_error>

namespace host::window_detail {

bool graphics_device_present() {
#if defined(__linux__)
    std::error_code error;
    if (std::filesystem::exists("/dev/nvidiactl", error)) return true;
    const std::filesystem::path dri("/dev/dri");
    if (!std::filesystem::is_directory(dri, error)) return false;
    std::filesystem::directory_iterator entries(dri, error);
    if (error) return true; // there, but not to be read: let the renderer tell
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("card", 0) == 0 || name.rfind("renderD", 0) == 0) return true;
    }
    return false;
#else
    return true;
#endif
}

} // namespace host::window_detail
