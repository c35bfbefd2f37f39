#include "host/files/capture_display.h"

#include "host/files/png_writer.h"
#include "host/posix/output_file.h"

#include <utility>

namespace host {
namespace {

// Screenshots waiting to be written; more presses meanwhile are refused
// with a message, so that a held key cannot pile up frames without bound.
constexpr std::size_t SCREENSHOTS_WAITING = 16;

} // namespace

CaptureDisplay::CaptureDisplay(CaptureConfig config, std::shared_ptr<CaptureRequests> requests,
                               pc::Display& shown)
    : config_(std::move(config)), requests_(std::move(requests)), shown_(shown),
      screenshots_(SCREENSHOTS_WAITING) {}

CaptureDisplay::~CaptureDisplay() {
    finish();
}

std::string CaptureDisplay::where() const {
    return config_.directory.empty() ? std::string("the current directory")
                                     : "'" + config_.directory + "'";
}

void CaptureDisplay::mode_changed(const pc::ModeInfo& info) {
    shown_.mode_changed(info);
    requests_->set_picture_shown(info.graphics);
    // The frames of this mode are over: a recording of them is complete.
    stop_recording();
    if (requests_->take_screenshots() > 0)
        requests_->report("Ctrl+F5: the picture was gone before the next frame; nothing saved");
    requests_->take_recording_toggles();
}

void CaptureDisplay::present(const pc::Frame& frame, const pc::VideoMemory& memory) {
    shown_.present(frame, memory);
    for (int n = requests_->take_screenshots(); n > 0; --n) save_screenshot(frame);
    for (int n = requests_->take_recording_toggles(); n > 0; --n) {
        if (recording_)
            stop_recording();
        else
            start_recording(frame);
    }
    if (recording_) recording_->add(frame);
}

void CaptureDisplay::save_screenshot(const pc::Frame& frame) {
    // The frame is copied here; encoding and writing happen on the jobs' thread.
    const bool queued = screenshots_.post([this, frame] {
        std::string error;
        const auto png = encode_png(frame, error);
        std::optional<std::string> path;
        if (png) path = write_numbered_file(config_.directory, "vgapan-", ".png", *png, error);
        if (path)
            requests_->report("screenshot saved as '" + *path + "'");
        else
            requests_->report("Ctrl+F5: cannot save a screenshot in " + where() + ": " + error);
    });
    if (!queued)
        requests_->report("Ctrl+F5: screenshots are still being written; this one is left out");
}

void CaptureDisplay::start_recording(const pc::Frame& frame) {
    const std::shared_ptr<CaptureRequests> requests = requests_;
    const std::string where_text = where();
    auto done = [requests, where_text](const GifEncoder::Result& result) {
        if (result.written) {
            requests->report("recording saved as '" + result.path + "'");
            if (!result.note.empty())
                requests->report("recording '" + result.path + "': " + result.note);
        } else if (!result.error.empty()) {
            requests->report("cannot save a recording in " + where_text + ": " + result.error);
        }
    };
    RecordingConfig config{
        {{}, config_.directory.empty() ? "." : config_.directory}, 1, config_.wait_for_encoder};
    auto recording = std::make_unique<GifRecording>(std::move(config), frame, std::move(done));
    if (recording->failed()) {
        // The file could not even be begun: said now (by `done`), and
        // nothing runs.
        recording->result();
        return;
    }
    requests_->report("recording into '" + recording->intended_path() +
                      "' (the key again stops it)");
    recording_ = std::move(recording);
}

void CaptureDisplay::stop_recording() {
    if (!recording_) return;
    recording_->end(); // completed and named on its encoder's thread
    stopped_.push_back(std::move(recording_));
    // Those done by now are let go.
    std::erase_if(stopped_, [](const std::unique_ptr<GifRecording>& r) { return r->done(); });
}

void CaptureDisplay::finish() {
    stop_recording();
    for (const auto& r : stopped_) r->result();
    stopped_.clear();
    screenshots_.drain();
}

} // namespace host
