// Building the display back-end that the options and the host call for.
#pragma once

#include "host/app/display_choice.h"
#include "host/app/options.h"
#include "host/backend/backend.h"
#include "host/keys/host_key.h"

#include <memory>
#include <string>

namespace host {

struct BackendChoice {
    std::unique_ptr<Backend> backend; // empty when `error` says why
    std::string error;
    // When `auto` could not have the window: which back-end it took and why,
    // one line for standard error.
    std::string notice;
};

// `options` carries the back-ends' own settings (--colors for the terminal);
// `host_keys` is given the host keys read by the back-end (the window's).
BackendChoice make_backend(DisplayKind wanted, const HostFacts& facts, const Options& options = {},
                           const HostKeyHandler& host_keys = {});

// The back-end `kind` (not auto) itself, without falling back.
BackendChoice make_chosen_backend(DisplayKind kind, const Options& options = {},
                                  const HostKeyHandler& host_keys = {});

} // namespace host
