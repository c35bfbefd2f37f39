// Key combinations the host keeps for itself, as PC emulators do: they are
// never passed to the emulated keyboard, so they do not end the demo.
#pragma once

#include <functional>

namespace host {

enum class HostKey {
    ToggleFullscreen, // Alt+Enter (the window only)
    SaveScreenshot,   // Ctrl+F5: the displayed frame as the next free vgapan-NNNN.png
    ToggleRecording,  // Ctrl+Alt+F5: start or stop a GIF in the next free vgapan-NNNN.gif
};

// Called where the key was read: the window's event thread or the thread that
// polls standard input. A handler must be safe to call from either.
using HostKeyHandler = std::function<void(HostKey)>;

} // namespace host
