#include "host/files/gif_recorder.h"

#include <algorithm>
#include <iostream>
#include <utility>

namespace host {
namespace {

// Equal samples in a row become one image, up to the longest delay GIF has.
constexpr std::uint64_t MOST_SAMPLES_PER_IMAGE = LONGEST_GIF_DELAY / SAMPLE_CS;

class CpuTimer {
public:
    explicit CpuTimer(std::chrono::nanoseconds& total)
        : total_(total), start_(std::chrono::steady_clock::now()) {}
    ~CpuTimer() { total_ += std::chrono::steady_clock::now() - start_; }
    CpuTimer(const CpuTimer&) = delete;
    CpuTimer& operator=(const CpuTimer&) = delete;

private:
    std::chrono::nanoseconds& total_;
    std::chrono::steady_clock::time_point start_;
};

} // namespace

GifRecorder::GifRecorder(RecordConfig config, pc::Display& shown)
    : config_(std::move(config)), shown_(shown) {
    config_.scale = std::max(config_.scale, 1);
}

GifRecorder::~GifRecorder() {
    // The host finishes the recording itself; this covers a way out that
    // skipped it.
    std::string error;
    if (!finished_ && finish(error) == Outcome::Failed)
        std::cerr << "vgapan: --record: " << error << '\n';
}

void GifRecorder::mode_changed(const pc::ModeInfo& info) {
    shown_.mode_changed(info);
    // One graphics mode is recorded: the first one that shows a frame.
    if (state_ == State::Recording) session_over_ = true;
}

void GifRecorder::present(const pc::Frame& frame, const pc::VideoMemory& memory) {
    shown_.present(frame, memory);
    if (state_ == State::Over || state_ == State::Failed || session_over_) return;
    const CpuTimer timer(statistics_.cpu);

    if (state_ == State::Waiting) {
        std::string error;
        if (!writer_.open(config_.path, frame.width, frame.height, config_.scale, frame.palette,
                          error)) {
            stop(error);
            return;
        }
        state_ = State::Recording;
        width_ = frame.width;
        height_ = frame.height;
        next_sample_ = frame.ticks;
    }
    // The newest frame at each sample point is the last one presented at or
    // before it.
    while (has_held_ && next_sample_ < frame.ticks) {
        take_sample(held_);
        if (state_ == State::Failed) return;
        next_sample_ += SAMPLE_TICKS;
    }
    if (frame.width == width_ && frame.height == height_)
        held_ = frame;
    else
        held_ = fitted_to_recording(frame);
    has_held_ = true;
}

pc::Frame GifRecorder::fitted_to_recording(const pc::Frame& frame) const {
    // A GIF has one picture size. A program that changes the visible size
    // (its own CRTC timing) has the later frames cut, or filled out with
    // colour 0, at the bottom and right.
    pc::Frame fitted = frame;
    fitted.width = width_;
    fitted.height = height_;
    fitted.pixels.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
    const int columns = std::min(width_, frame.width);
    for (int y = 0; y < std::min(height_, frame.height); ++y)
        std::copy_n(frame.pixels.begin() + static_cast<std::ptrdiff_t>(y) * frame.width, columns,
                    fitted.pixels.begin() + static_cast<std::ptrdiff_t>(y) * width_);
    return fitted;
}

bool GifRecorder::same_picture(const pc::Frame& a, const pc::Frame& b) const {
    return a.palette == b.palette && a.pixels == b.pixels;
}

void GifRecorder::take_sample(const pc::Frame& frame) {
    ++statistics_.samples;
    if (pending_samples_ > 0 && same_picture(pending_, frame)) {
        if (++pending_samples_ == MOST_SAMPLES_PER_IMAGE) write_pending();
        return;
    }
    if (pending_samples_ > 0) {
        write_pending();
        if (state_ == State::Failed) return;
    }
    pending_ = frame;
    pending_samples_ = 1;
}

void GifRecorder::write_pending() {
    PixelRect rect{0, 0, width_, height_};
    // Only the part that changed, drawn over the last image; a new palette
    // changes every pixel's colour, so then the whole picture goes in.
    if (has_written_ && written_.palette == pending_.palette) {
        rect = changed_rect(written_.pixels, pending_.pixels, width_, height_);
        if (rect.w == 0) rect = {0, 0, 1, 1}; // an image has one pixel at least
    }
    std::string error;
    const int delay = static_cast<int>(pending_samples_) * SAMPLE_CS;
    if (!writer_.add_image(pending_.pixels, rect, delay, pending_.palette, error)) {
        stop(error);
        return;
    }
    ++statistics_.images;
    statistics_.bytes = writer_.bytes_written();
    std::swap(written_, pending_);
    has_written_ = true;
    pending_samples_ = 0;
}

void GifRecorder::stop(const std::string& error) {
    error_ = "cannot write '" + config_.path + "': " + error;
    writer_.abandon();
    state_ = State::Failed;
}

GifRecorder::Outcome GifRecorder::finish(std::string& error) {
    if (!finished_) {
        finished_ = true;
        const CpuTimer timer(statistics_.cpu);
        if (state_ == State::Recording) {
            // The last frame shown is the last image.
            if (has_held_) take_sample(held_);
            if (state_ != State::Failed && pending_samples_ > 0) write_pending();
            std::string why;
            if (state_ != State::Failed && !writer_.commit(why)) stop(why);
            statistics_.bytes = writer_.bytes_written();
            if (state_ != State::Failed) {
                state_ = State::Over;
                outcome_ = Outcome::Written;
            }
        }
        if (state_ == State::Failed) outcome_ = Outcome::Failed;
    }
    error = error_;
    return outcome_;
}

} // namespace host
