// The capture: every file made of the frames while the demo runs. --record
// is an animated GIF of the first graphics mode; the host keys' captures are
// Ctrl+F5, the displayed frame as the next free vgapan-NNNN.png, and the
// recording key (Ctrl+Shift+F5, Ctrl+Alt+F5), which starts and stops a GIF
// recording into the next free vgapan-NNNN.gif. The one display decorator
// between the machine and the back-end: each frame passes on to the back-end
// first, untouched, then feeds the recordings and serves the keys' requests;
// every file is encoded and written on one file worker.
#pragma once

#include "host/files/capture_requests.h"
#include "host/files/file_worker.h"
#include "host/files/recording.h"
#include "pc/display.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>

namespace host {

struct CaptureConfig {
    std::string directory;             // the keys' files; empty: the current directory
    std::optional<std::string> record; // --record's file
    int record_scale = 1;              // each frame pixel becomes scale × scale image pixels
    bool wait_for_encoder = false;     // see RecordingConfig
    // --screenshot saves the last frame presented, and which one is the last
    // is known only at the end: every frame's pixels are kept.
    bool keep_last_picture = false;
};

class Capture final : public pc::Display {
public:
    Capture(CaptureConfig config, std::shared_ptr<CaptureRequests> requests, pc::Display& shown);
    // Finishes what finish() would; a failed --record not yet told is said
    // on standard error.
    ~Capture() override;
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    void mode_changed(const pc::ModeInfo& info) override;
    void present(const pc::PresentedFrame& frame) override;

    // Completes the recordings under way (the last presented frame the last
    // image of each) and waits until every file asked for is written or has
    // failed, the keys' captures each reported.
    void finish();

    // Whether the recording key's recording runs now.
    bool recording_by_keys() const { return key_recording_ != nullptr; }

    enum class RecordOutcome { Written, NothingRecorded, Failed };
    // How --record went, waiting for its end. Failed: `error` says why, and
    // no file was left. The same on later calls.
    RecordOutcome record_outcome(std::string& error);
    Recording::Statistics record_statistics() const;

private:
    void record(const pc::Frame& frame);
    void save_screenshot(const pc::Frame& frame);
    void start_recording(const pc::Frame& frame);
    void stop_recording();
    std::string where() const;

    CaptureConfig config_;
    std::shared_ptr<CaptureRequests> requests_;
    pc::Display& shown_;
    // Before whatever posts jobs to it, so that it outlives them all.
    FileWorker worker_;
    std::atomic<std::size_t> screenshots_waiting_{0};
    // --record: one graphics mode, the first one that shows a frame.
    std::optional<Recording> record_;
    bool record_mode_over_ = false;
    bool record_outcome_told_ = false;
    std::unique_ptr<Recording> key_recording_;
};

} // namespace host
