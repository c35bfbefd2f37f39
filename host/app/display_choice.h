// Which display back-end --display=auto stands for on this host.
#pragma once

#include "host/app/options.h"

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

} // namespace host
