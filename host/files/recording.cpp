#include "host/files/recording.h"

#include <algorithm>
#include <utility>

namespace host {
namespace {

// Equal samples in a row become one image, up to the longest delay GIF has.
constexpr std::uint64_t MOST_SAMPLES_PER_IMAGE = LONGEST_GIF_DELAY / SAMPLE_CS;

class ThreadTimer {
public:
    explicit ThreadTimer(std::chrono::nanoseconds& total)
        : total_(total), start_(std::chrono::steady_clock::now()) {}
    ~ThreadTimer() { total_ += std::chrono::steady_clock::now() - start_; }
    ThreadTimer(const ThreadTimer&) = delete;
    ThreadTimer& operator=(const ThreadTimer&) = delete;

private:
    std::chrono::nanoseconds& total_;
    std::chrono::steady_clock::time_point start_;
};

bool same_picture(const GifImage& image, const pc::Frame& frame) {
    return image.palette == frame.palette && image.pixels == frame.pixels;
}

} // namespace

Recording::Recording(FileWorker& worker, RecordingConfig config, const pc::Frame& first,
                     GifEncoding::Done done)
    : config_(std::move(config)), width_(first.width), height_(first.height),
      next_sample_(first.ticks),
      encoding_(worker, config_.destination, width_, height_, std::max(config_.scale, 1),
                IMAGES_WAITING, std::move(done)) {}

Recording::~Recording() {
    end();
}

void Recording::add(const pc::Frame& frame) {
    if (ended_ || encoding_.failed()) return;
    const ThreadTimer timer(frames_thread_);
    // The newest frame at each sample point is the last one presented at or
    // before it.
    while (has_held_ && next_sample_ < frame.ticks) {
        take_sample(held_);
        next_sample_ += SAMPLE_TICKS;
    }
    if (frame.width == width_ && frame.height == height_)
        held_ = frame;
    else
        held_ = fitted(frame);
    has_held_ = true;
}

pc::Frame Recording::fitted(const pc::Frame& frame) const {
    // A GIF has one picture size. A program that changes the visible size
    // (its own CRTC timing) has the later frames cut, or filled out with
    // colour 0, at the bottom and right.
    pc::Frame out = frame;
    out.width = width_;
    out.height = height_;
    out.pixels.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
    const int columns = std::min(width_, frame.width);
    for (int y = 0; y < std::min(height_, frame.height); ++y)
        std::copy_n(frame.pixels.begin() + static_cast<std::ptrdiff_t>(y) * frame.width, columns,
                    out.pixels.begin() + static_cast<std::ptrdiff_t>(y) * width_);
    return out;
}

// Where pictures are never left out the encoder is waited for; otherwise an
// image that must go in (the last, or the end of a long still) goes past the
// queue's bound.
void Recording::queue_pending() {
    pending_.delay_cs = static_cast<int>(pending_samples_) * SAMPLE_CS;
    if (config_.wait_for_encoder)
        encoding_.add(std::move(pending_));
    else
        encoding_.try_add(pending_, true);
    pending_ = GifImage{};
    pending_samples_ = 0;
}

void Recording::take_sample(const pc::Frame& frame) {
    ++samples_;
    if (pending_samples_ > 0 && same_picture(pending_, frame)) {
        if (++pending_samples_ == MOST_SAMPLES_PER_IMAGE) queue_pending();
        return;
    }
    if (pending_samples_ > 0) {
        if (config_.wait_for_encoder) {
            queue_pending();
        } else if (pending_.delay_cs = static_cast<int>(pending_samples_) * SAMPLE_CS;
                   !encoding_.try_add(pending_)) {
            // The encoder is behind: this picture is left out, and the one
            // before it stands for its time.
            ++dropped_;
            if (++pending_samples_ == MOST_SAMPLES_PER_IMAGE) queue_pending();
            return;
        }
        pending_ = GifImage{};
    }
    pending_.pixels = frame.pixels;
    pending_.palette = frame.palette;
    pending_samples_ = 1;
}

void Recording::end() {
    if (ended_) return;
    ended_ = true;
    const ThreadTimer timer(frames_thread_);
    if (has_held_ && !encoding_.failed()) {
        // The last frame shown is the last image, whatever the encoder's pace.
        ++samples_;
        if (pending_samples_ > 0 && same_picture(pending_, held_)) {
            ++pending_samples_;
        } else {
            if (pending_samples_ > 0) queue_pending();
            pending_.pixels = held_.pixels;
            pending_.palette = held_.palette;
            pending_samples_ = 1;
        }
        queue_pending();
    }
    encoding_.end(dropped_ > 0 ? dropped_note(dropped_, samples_) : std::string());
}

const GifEncoding::Result& Recording::result() {
    end();
    return encoding_.result();
}

Recording::Statistics Recording::statistics() const {
    Statistics s;
    s.samples = samples_;
    s.images = encoding_.images_written();
    s.dropped = dropped_;
    s.bytes = encoding_.bytes_written();
    s.frames_thread = frames_thread_;
    s.encoder = encoding_.busy();
    return s;
}

std::string Recording::dropped_note(std::uint64_t dropped, std::uint64_t samples) {
    return "the encoder fell behind: " + std::to_string(dropped) + " of " +
           std::to_string(samples) +
           " pictures (20 ms each) were left out, the picture before each shown for its time";
}

} // namespace host
