#include "host/files/capture_requests.h"

namespace host {

void CaptureRequests::handle(HostKey key) {
    switch (key) {
    case HostKey::SaveScreenshot:
        if (!picture_shown_.load()) {
            report("Ctrl+F5: no picture is shown (text mode); nothing saved");
            return;
        }
        ++screenshots_;
        return;
    case HostKey::ToggleRecording:
        if (!picture_shown_.load()) {
            report("no picture is shown (text mode); nothing recorded");
            return;
        }
        ++toggles_;
        return;
    case HostKey::ToggleFullscreen: // the window's own
        return;
    }
}

void CaptureRequests::report(const std::string& line) const {
    // With no report function set, messages are dropped.
    if (report_) report_("vgapan: " + line + "\n");
}

// The handler shares ownership, so the requests live at least as long as it does.
HostKeyHandler capture_key_handler(std::shared_ptr<CaptureRequests> requests) {
    return [requests = std::move(requests)](HostKey key) { requests->handle(key); };
}

} // namespace host
