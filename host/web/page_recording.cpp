#include "host/web/page_recording.h"

#include "pc/clock.h"

#include <emscripten.h>

#include <algorithm>

namespace {

// As the native recording: GIF delays are whole hundredths, and browsers
// show 0 or 1 as 10, so 2 hundredths a sample; a delay is at most 65535.
constexpr int SAMPLE_CS = 2;
constexpr std::uint64_t SAMPLE_TICKS = pc::TICKS_PER_SECOND * SAMPLE_CS / 100;
constexpr std::uint64_t MOST_SAMPLES_PER_IMAGE = 65535 / SAMPLE_CS;

EM_JS(void, page_record_start, (int width, int height),
      { Module.vgapanPage.recordStart({width : width, height : height}); });
EM_JS(void, page_record_image, (const void* pixels, const void* palette, int delay_cs),
      { Module.vgapanPage.recordImage({pixels : pixels, palette : palette, delayCs : delay_cs}); });
EM_JS(void, page_record_end, (), { Module.vgapanPage.recordEnd(); });

bool same_picture(const pc::Frame& a, const pc::Frame& b) {
    return a.palette == b.palette && a.pixels == b.pixels;
}

// A GIF has one size: a later frame of another is cut or filled out with
// colour 0 at the bottom and right, as the native recording does.
pc::Frame fitted(const pc::Frame& frame, int width, int height) {
    if (frame.width == width && frame.height == height) return frame;
    pc::Frame out = frame;
    out.width = width;
    out.height = height;
    out.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    const int columns = std::min(width, frame.width);
    for (int y = 0; y < std::min(height, frame.height); ++y)
        std::copy_n(frame.pixels.begin() + static_cast<std::ptrdiff_t>(y) * frame.width, columns,
                    out.pixels.begin() + static_cast<std::ptrdiff_t>(y) * width);
    return out;
}

} // namespace

namespace web {

void PageRecording::add(const pc::Frame& frame) {
    if (armed_) {
        armed_ = false;
        started_ = true;
        width_ = frame.width;
        height_ = frame.height;
        next_sample_ = frame.ticks;
        has_held_ = false;
        pending_samples_ = 0;
        page_record_start(width_, height_);
    }
    if (!started_) return;
    // The newest frame at each sample point is the last one presented at or
    // before it.
    while (has_held_ && next_sample_ < frame.ticks) {
        take_sample(held_);
        next_sample_ += SAMPLE_TICKS;
    }
    held_ = fitted(frame, width_, height_);
    has_held_ = true;
}

void PageRecording::take_sample(const pc::Frame& frame) {
    if (pending_samples_ > 0 && same_picture(pending_, frame)) {
        if (++pending_samples_ == MOST_SAMPLES_PER_IMAGE) emit();
        return;
    }
    if (pending_samples_ > 0) emit();
    pending_ = frame;
    pending_samples_ = 1;
}

void PageRecording::emit() {
    std::uint8_t palette[48];
    for (std::size_t i = 0; i < 16; ++i) {
        palette[3 * i] = pending_.palette[i].r;
        palette[3 * i + 1] = pending_.palette[i].g;
        palette[3 * i + 2] = pending_.palette[i].b;
    }
    page_record_image(pending_.pixels.data(), palette,
                      static_cast<int>(pending_samples_) * SAMPLE_CS);
    pending_samples_ = 0;
}

void PageRecording::end() {
    armed_ = false;
    if (!started_) return;
    started_ = false;
    if (has_held_) {
        // The last frame shown is the last image.
        if (pending_samples_ > 0 && same_picture(pending_, held_)) {
            ++pending_samples_;
        } else {
            if (pending_samples_ > 0) emit();
            pending_ = held_;
            pending_samples_ = 1;
        }
        emit();
    }
    page_record_end();
}

} // namespace web
