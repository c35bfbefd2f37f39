// What the host keys ask for: set on the threads that read the keys (the
// window's events, standard input), served by the capture on the
// frames' thread. Shared, so that a key read late in the program's end
// finds it still there.
#pragma once

#include "host/keys/host_key.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace host {

// One message line for standard error. Called from any thread.
using CaptureReport = std::function<void(const std::string&)>;

class CaptureRequests {
public:
    explicit CaptureRequests(CaptureReport report) : report_(std::move(report)) {}

    // Safe from any thread. Keys for a picture while none is shown (text
    // mode) are answered at once; the others wait for the next frame.
    void handle(HostKey key);

    // The frames' thread: what has been asked for since it last looked.
    int take_screenshots() { return screenshots_.exchange(0); }
    int take_recording_toggles() { return toggles_.exchange(0); }
    // Whether a graphics mode shows frames now.
    void set_picture_shown(bool shown) { picture_shown_.store(shown); }

    void report(const std::string& line) const;

private:
    CaptureReport report_;
    std::atomic<int> screenshots_{0};
    std::atomic<int> toggles_{0};
    std::atomic<bool> picture_shown_{false};
};

// The handler the key readers are given.
HostKeyHandler capture_key_handler(std::shared_ptr<CaptureRequests> requests);

} // namespace host
