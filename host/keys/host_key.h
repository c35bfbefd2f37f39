// Key combinations the host keeps for itself, as PC emulators do: they are
// never passed to the emulated keyboard, so they do not end the demo.
#pragma once

#include <functional>
#include <optional>

namespace host {

enum class HostKey {
    ToggleFullscreen, // Alt+Enter (the window only)
    SaveScreenshot,   // Ctrl+F5: the displayed frame as the next free vgapan-NNNN.png
    ToggleRecording,  // Ctrl+Shift+F5 or Ctrl+Alt+F5: start or stop a GIF in the next free
                      // vgapan-NNNN.gif
};

// What F5 with these modifiers is to the host, wherever it was read: Ctrl+F5
// the screenshot; with Shift or Alt (or both) as well, the recording. X
// servers take Ctrl+Alt+F5 for switching to the fifth virtual console, so no
// window under X ever sees it: Ctrl+Shift+F5 is the recording key everywhere,
// and Ctrl+Alt+F5 still counts where it arrives (a terminal).
inline std::optional<HostKey> f5_host_key(bool shift, bool ctrl, bool alt) {
    if (!ctrl) return std::nullopt;
    return shift || alt ? HostKey::ToggleRecording : HostKey::SaveScreenshot;
}

// Called where the key was read: the window's event thread or the thread that
// polls standard input. A handler must be safe to call from either.
using HostKeyHandler = std::function<void(HostKey)>;

} // namespace host
