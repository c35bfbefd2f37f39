#include "host/files/gif_recorder.h"

#include <iostream>
#include <utility>

namespace host {

GifRecorder::GifRecorder(RecordConfig config, pc::Display& shown)
    : config_(std::move(config)), shown_(shown) {}

GifRecorder::~GifRecorder() {
    // The host finishes the recording itself; this covers a way out that
    // skipped it.
    std::string error;
    if (!finished_ && finish(error) == Outcome::Failed)
        std::cerr << "vgapan: --record: " << error << '\n';
}

void GifRecorder::mode_changed(const pc::ModeInfo& info) {
    shown_.mode_changed(info);
    if (recording_ && !mode_over_) {
        // Completed now, on the encoder's thread, while the program goes on.
        mode_over_ = true;
        recording_->end();
    }
}

void GifRecorder::present(const pc::Frame& frame, const pc::VideoMemory& memory) {
    shown_.present(frame, memory);
    if (mode_over_) return;
    if (!recording_)
        recording_.emplace(
            RecordingConfig{{config_.path, {}}, config_.scale, config_.wait_for_encoder}, frame);
    recording_->add(frame);
}

GifRecorder::Outcome GifRecorder::finish(std::string& error) {
    finished_ = true;
    if (!recording_) return Outcome::NothingRecorded;
    const GifEncoder::Result& result = recording_->result();
    if (result.written) return Outcome::Written;
    if (result.error.empty()) return Outcome::NothingRecorded;
    error = "cannot write '" + config_.path + "': " + result.error;
    return Outcome::Failed;
}

GifRecording::Statistics GifRecorder::statistics() const {
    return recording_ ? recording_->statistics() : GifRecording::Statistics{};
}

} // namespace host
