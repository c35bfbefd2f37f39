// Choosing and building the display back-end.
#pragma once

#include "host/backend.h"
#include "host/options.h"

#include <memory>
#include <string>

namespace host {

// What the choice for --display=auto depends on.
struct HostFacts {
    bool display_server = false; // an X11 or Wayland display is named
    bool stdout_is_terminal = false;
};

HostFacts probe_host();

// Whether this build has the back-end.
bool backend_available(DisplayKind kind);

// The back-end `auto` stands for: window where a display server is reachable,
// else terminal where standard output is a terminal, else none, each only
// if this build has it.
DisplayKind resolve_display(DisplayKind wanted, const HostFacts& facts);

struct BackendChoice {
    std::unique_ptr<Backend> backend; // empty when `error` says why
    std::string error;
    // When `auto` could not have the window: which back-end it took and why,
    // one line for standard error.
    std::string notice;
};

// `options` carries the back-ends' own settings (--colors for the terminal).
BackendChoice make_backend(DisplayKind wanted, const HostFacts& facts, const Options& options = {});

// The back-end `kind` (not auto) itself, without falling back.
BackendChoice make_chosen_backend(DisplayKind kind, const Options& options = {});

} // namespace host
