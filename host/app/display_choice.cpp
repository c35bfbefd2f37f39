/*
 * Gathers facts about the host, then picks a display from them; the choice itself reads only the
 * facts passed in and what the build contains.
 */
#include "host/app/display_choice.h"

#include <cstdlib>
#include <unistd.h>

namespace host {

HostFacts probe_host() {
    const auto named = [](const char* variable) {
        const char* value = std::getenv(variable);
        // A variable set to the empty string counts as unset.
        return value != nullptr && *value != '\0';
    };
    return {named("DISPLAY") || named("WAYLAND_DISPLAY"), ::isatty(STDOUT_FILENO) != 0};
}

bool backend_available(DisplayKind kind) {
    switch (kind) {
    case DisplayKind::None:
        return true;
    case DisplayKind::Terminal:
        return true;
    case DisplayKind::Window:
        return VGAPAN_HAVE_WINDOW != 0;
    // Auto is a request to choose, not a back-end.
    case DisplayKind::Auto:
        return false;
    }
    return false;
}

DisplayKind resolve_display(DisplayKind wanted, const HostFacts& facts) {
    // An explicit wish is returned without asking backend_available.
    if (wanted != DisplayKind::Auto) return wanted;
    if (facts.display_server && backend_available(DisplayKind::Window)) return DisplayKind::Window;
    if (facts.stdout_is_terminal && backend_available(DisplayKind::Terminal))
        return DisplayKind::Terminal;
    return DisplayKind::None;
}

} // namespace host
