#include "host/backend_factory.h"

#include "host/state/program_view.h"
#include "host/terminal/terminal_display.h"
#if VGAPAN_HAVE_WINDOW
#include "host/window/window_backend.h"
#endif

#include <cstdlib>

namespace host {

namespace {

#if VGAPAN_HAVE_WINDOW
WindowConfig window_config(const Options& options, const HostKeyHandler& host_keys) {
    WindowConfig config;
    config.host_keys = host_keys;
    config.scale = options.scale;
    config.fullscreen = options.fullscreen;
    config.map = options.map;
    // The program's own virtual screen, once its geometry is set (before
    // that its sizes are 0 and the window goes by the line width alone).
    config.program_screen = [] {
        const VirtualScreenSize screen = program_virtual_screen();
        return std::optional<Size>(Size{screen.width, screen.height});
    };
    // The test aids, asked for through the environment so that they never
    // show among the options: VGAPAN_WINDOW_CAPTURE=FILE (the window as last
    // presented, as a PNG) and VGAPAN_WINDOW_STATS=FILE (pacing figures).
    auto variable = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value != nullptr ? value : "");
    };
    config.test_aids = {variable("VGAPAN_WINDOW_CAPTURE"), variable("VGAPAN_WINDOW_STATS")};
    return config;
}
#endif

// The back-ends this build has, each with how it is made; an error says
// why it could not be (only the window can fail: no display server, no GPU
// and no surface).
struct BackendEntry {
    DisplayKind kind;
    BackendChoice (*make)(const Options& options, const HostKeyHandler& host_keys);
};

const BackendEntry BACKENDS[] = {
    {DisplayKind::None,
     [](const Options&, const HostKeyHandler&) -> BackendChoice {
         return {std::make_unique<NoneBackend>(), {}, {}};
     }},
    {DisplayKind::Terminal,
     [](const Options& options, const HostKeyHandler&) -> BackendChoice {
         TerminalDisplayConfig config;
         config.colours = options.colours;
         config.graphics = options.terminal_graphics;
         return {make_terminal_backend(config), {}, {}};
     }},
#if VGAPAN_HAVE_WINDOW
    {DisplayKind::Window,
     [](const Options& options, const HostKeyHandler& host_keys) -> BackendChoice {
         WindowBackendResult window = make_window_backend(window_config(options, host_keys));
         if (!window.backend) return {nullptr, "no window: " + window.error, {}};
         return {std::move(window.backend), {}, {}};
     }},
#endif
};

const BackendEntry* find_backend(DisplayKind kind) {
    for (const BackendEntry& entry : BACKENDS)
        if (entry.kind == kind) return &entry;
    return nullptr;
}

const char* fallback_description(DisplayKind kind) {
    return kind == DisplayKind::Terminal ? "showing the display in the terminal"
                                         : "running without a display (--display=none)";
}

} // namespace

BackendChoice make_backend(DisplayKind wanted, const HostFacts& facts, const Options& options,
                           const HostKeyHandler& host_keys) {
    DisplayKind kind = resolve_display(wanted, facts);
    std::string notice;
    if (wanted == DisplayKind::Auto) {
        if (kind == DisplayKind::Window) {
            if (const BackendEntry* window = find_backend(DisplayKind::Window)) {
                BackendChoice choice = window->make(options, host_keys);
                if (choice.backend) return choice;
                kind = resolve_display(wanted, {false, facts.stdout_is_terminal});
                notice = choice.error + "; " + fallback_description(kind);
            }
        } else if (facts.display_server) {
            notice = std::string("no window: this build of vgapan has no window display; ") +
                     fallback_description(kind);
        } else {
            notice = std::string("no window: neither DISPLAY nor WAYLAND_DISPLAY names a "
                                 "display server; ") +
                     fallback_description(kind);
        }
    }
    BackendChoice choice = make_chosen_backend(kind, options, host_keys);
    if (choice.backend) choice.notice = std::move(notice);
    return choice;
}

BackendChoice make_chosen_backend(DisplayKind kind, const Options& options,
                                  const HostKeyHandler& host_keys) {
    if (const BackendEntry* entry = find_backend(kind)) {
        BackendChoice choice = entry->make(options, host_keys);
        if (!choice.backend)
            choice.error = std::string("--display=") + display_name(kind) + ": " + choice.error;
        return choice;
    }
    return {nullptr,
            std::string("--display=") + display_name(kind) +
                " is not available in this build of vgapan (it was built without SDL2 and "
                "X11; use --display=terminal or --display=none)",
            {}};
}

} // namespace host
