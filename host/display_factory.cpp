/*
 * Finds out what displays the host offers, picks one and builds it. probe_host gathers the facts,
 * resolve_display turns auto into a definite kind, and make_backend builds that kind, falling back
 * with a notice when an automatically chosen window cannot be opened. A kind named outright skips
 * the choice and the fallback: make_chosen_backend builds it or returns an error.
 */
#include "host/display_factory.h"

#include "PROGRAMS/demo.h"
#include "host/terminal_display.h"
#include "host/window_backend.h"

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
        return true;
    case DisplayKind::Auto:
        // Auto is a request to choose, not a back-end, so it is never available itself.
        return false;
    }
    return false;
}

// An explicit kind is returned unchecked; whether it can be had shows only when it is built. With
// auto, facts of {true, true} give Window, {false, true} Terminal and {false, false} None.
DisplayKind resolve_display(DisplayKind wanted, const HostFacts& facts) {
    if (wanted != DisplayKind::Auto) return wanted;
    if (facts.display_server && backend_available(DisplayKind::Window)) return DisplayKind::Window;
    if (facts.stdout_is_terminal && backend_available(DisplayKind::Terminal))
        return DisplayKind::Terminal;
    return DisplayKind::None;
}

namespace {

WindowConfig window_config(const Options& options) {
    WindowConfig config;
    config.scale = options.scale;
    config.fullscreen = options.fullscreen;
    config.map = options.map;
    // The program's own virtual screen, once its geometry is set (before
    // that its sizes are 0 and the window goes by the line width alone).
    config.program_screen = [] { return std::optional<Size>(Size{XSIZE, YSIZE}); };
    return config;
}

// Anything but Terminal reads as no display, which fits because the fallback is resolved without a
// display server and so is Terminal or None.
const char* fallback_description(DisplayKind kind) {
    return kind == DisplayKind::Terminal ? "showing the display in the terminal"
                                         : "running without a display (--display=none)";
}

} // namespace

BackendChoice make_backend(DisplayKind wanted, const HostFacts& facts, const Options& options) {
    DisplayKind kind = resolve_display(wanted, facts);
    std::string notice;
    if (wanted == DisplayKind::Auto) {
        // Resolved with the display server left out, so {true, false} gives Window above but None
        // here.
        const DisplayKind fallback = resolve_display(wanted, {false, facts.stdout_is_terminal});
        if (kind == DisplayKind::Window) {
            WindowBackendResult window = make_window_backend(window_config(options));
            if (window.backend) return {std::move(window.backend), {}, {}};
            kind = fallback;
            notice = "no window: " + window.error + "; " + fallback_description(kind);
        } else {
            notice = std::string("no window: neither DISPLAY nor WAYLAND_DISPLAY names a "
                                 "display server; ") +
                     fallback_description(kind);
        }
    }
    BackendChoice choice = make_chosen_backend(kind, options);
    // A failed build carries its error and no notice.
    if (choice.backend) choice.notice = std::move(notice);
    return choice;
}

BackendChoice make_chosen_backend(DisplayKind kind, const Options& options) {
    switch (kind) {
    case DisplayKind::None:
        return {std::make_unique<NoneBackend>(), {}, {}};
    case DisplayKind::Terminal: {
        TerminalDisplayConfig config;
        config.colours = options.colours;
        return {make_terminal_backend(config), {}, {}};
    }
    case DisplayKind::Window: {
        WindowBackendResult window = make_window_backend(window_config(options));
        if (!window.backend) return {nullptr, "--display=window: no window: " + window.error, {}};
        return {std::move(window.backend), {}, {}};
    }
    case DisplayKind::Auto:
        // Auto must be resolved before the call; here it ends in the error below.
        break;
    }
    return {nullptr,
            std::string("--display=") + display_name(kind) +
                " is not available in this build of vgapan (use --display=none)",
            {}};
}

} // namespace host
