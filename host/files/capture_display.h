// The host keys' captures: Ctrl+F5 saves the displayed frame as the next
// free vgapan-NNNN.png, the recording key (Ctrl+Shift+F5, Ctrl+Alt+F5)
// starts and stops a GIF recording into the next free vgapan-NNNN.gif. A
// display decorator like GifRecorder: the frames pass on to the back-end
// first, untouched; requests are served at the next presented frame, and the
// files are encoded and written on threads of their own.
#pragma once

#include "host/files/capture_requests.h"
#include "host/files/file_jobs.h"
#include "host/files/gif_recording.h"
#include "pc/display.h"

#include <memory>
#include <string>
#include <vector>

namespace host {

struct CaptureConfig {
    std::string directory;         // where the files go; empty: the current directory
    bool wait_for_encoder = false; // see RecordingConfig
};

class CaptureDisplay final : public pc::Display {
public:
    CaptureDisplay(CaptureConfig config, std::shared_ptr<CaptureRequests> requests,
                   pc::Display& shown);
    ~CaptureDisplay() override;
    CaptureDisplay(const CaptureDisplay&) = delete;
    CaptureDisplay& operator=(const CaptureDisplay&) = delete;

    void mode_changed(const pc::ModeInfo& info) override;
    void present(const pc::Frame& frame, const pc::VideoMemory& memory) override;

    // Completes a recording under way and waits until every file asked for
    // is written or has failed, each reported.
    void finish();

    bool recording() const { return recording_ != nullptr; }

private:
    void save_screenshot(const pc::Frame& frame);
    void start_recording(const pc::Frame& frame);
    void stop_recording();
    std::string where() const;

    CaptureConfig config_;
    std::shared_ptr<CaptureRequests> requests_;
    pc::Display& shown_;
    FileJobs screenshots_;
    std::unique_ptr<GifRecording> recording_;
    // Stopped, still being completed on their encoders' threads.
    std::vector<std::unique_ptr<GifRecording>> stopped_;
};

} // namespace host
