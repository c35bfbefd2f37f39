#include "host/files/capture.h"

#include "host/files/png_writer.h"
#include "host/posix/fd_io.h"
#include "host/posix/output_file.h"

#include <unistd.h>
#include <utility>

namespace host {
namespace {

// Screenshots waiting to be written; more presses meanwhile are refused
// with a message, so that a held key cannot pile up frames without bound.
constexpr std::size_t SCREENSHOTS_WAITING = 16;

} // namespace

Capture::Capture(CaptureConfig config, std::shared_ptr<CaptureRequests> requests,
                 pc::Display& shown)
    : config_(std::move(config)), requests_(std::move(requests)), shown_(shown) {}

Capture::~Capture() {
    // The host finishes and asks for --record's outcome itself; this covers
    // a way out that skipped it.
    finish();
    std::string error;
    if (config_.record && !record_outcome_told_ && record_outcome(error) == RecordOutcome::Failed) {
        const std::string line = "vgapan: --record: " + error + "\n";
        write_all(STDERR_FILENO, line.data(), line.size());
    }
}

std::string Capture::where() const {
    return config_.directory.empty() ? std::string("the current directory")
                                     : "'" + config_.directory + "'";
}

void Capture::mode_changed(const pc::ModeInfo& info) {
    shown_.mode_changed(info);
    // The frames of this mode are over: the recordings of them are complete.
    if (record_ && !record_mode_over_) {
        record_mode_over_ = true;
        record_->end();
    }
    requests_->set_picture_shown(info.graphics);
    stop_recording();
    if (requests_->take_screenshots() > 0)
        requests_->report("Ctrl+F5: the picture was gone before the next frame; nothing saved");
    requests_->take_recording_toggles();
}

void Capture::present(const pc::PresentedFrame& presented) {
    shown_.present(presented);
    const int screenshots = requests_->take_screenshots();
    const int toggles = requests_->take_recording_toggles();
    const bool recording = config_.record && !record_mode_over_;
    // A frame no file uses is not scanned out for them.
    if (!recording && screenshots == 0 && toggles == 0 && !key_recording_ &&
        !config_.keep_last_picture)
        return;
    const pc::Frame& frame = presented.frame();
    record(frame);
    for (int n = screenshots; n > 0; --n) save_screenshot(frame);
    for (int n = toggles; n > 0; --n) {
        if (key_recording_)
            stop_recording();
        else
            start_recording(frame);
    }
    if (key_recording_) key_recording_->add(frame);
}

void Capture::record(const pc::Frame& frame) {
    if (!config_.record || record_mode_over_) return;
    if (!record_)
        record_.emplace(
            worker_,
            RecordingConfig{{*config_.record, {}}, config_.record_scale, config_.wait_for_encoder},
            frame);
    record_->add(frame);
}

void Capture::save_screenshot(const pc::Frame& frame) {
    if (screenshots_waiting_.load() >= SCREENSHOTS_WAITING) {
        requests_->report("Ctrl+F5: screenshots are still being written; this one is left out");
        return;
    }
    ++screenshots_waiting_;
    // The frame is copied here; encoding and writing happen on the worker.
    worker_.post([this, frame] {
        --screenshots_waiting_;
        std::string error;
        const auto png = encode_png(frame, error);
        std::optional<std::string> path;
        if (png) path = write_numbered_file(config_.directory, "vgapan-", ".png", *png, error);
        if (path)
            requests_->report("screenshot saved as '" + *path + "'");
        else
            requests_->report("Ctrl+F5: cannot save a screenshot in " + where() + ": " + error);
    });
}

void Capture::start_recording(const pc::Frame& frame) {
    const std::shared_ptr<CaptureRequests> requests = requests_;
    const std::string where_text = where();
    auto done = [requests, where_text](const GifEncoding::Result& result) {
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
    auto recording =
        std::make_unique<Recording>(worker_, std::move(config), frame, std::move(done));
    // A file that could not even be begun is said by `done`, from the worker,
    // once the recording is let go here.
    if (recording->failed()) return;
    requests_->report("recording into '" + recording->intended_path() +
                      "' (the key again stops it)");
    key_recording_ = std::move(recording);
}

void Capture::stop_recording() {
    // Completed and named by the worker, which holds what it needs of it.
    key_recording_.reset();
}

void Capture::finish() {
    stop_recording();
    if (record_) record_->end();
    worker_.drain();
}

Capture::RecordOutcome Capture::record_outcome(std::string& error) {
    record_outcome_told_ = true;
    if (!record_) return RecordOutcome::NothingRecorded;
    const GifEncoding::Result& result = record_->result();
    if (result.written) return RecordOutcome::Written;
    if (result.error.empty()) return RecordOutcome::NothingRecorded;
    error = "cannot write '" + *config_.record + "': " + result.error;
    return RecordOutcome::Failed;
}

Recording::Statistics Capture::record_statistics() const {
    return record_ ? record_->statistics() : Recording::Statistics{};
}

} // namespace host
