// One recording: the presented frames sampled every 20 ms of emulated time,
// equal samples in a row joined into one image, the images handed to its
// GIF encoding on the file worker. The frames' thread only copies and
// compares.
#pragma once

#include "host/files/gif_encoding.h"
#include "pc/clock.h"
#include "pc/frame.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace host {

// GIF delays are whole hundredths, and browsers show 0 or 1 as 10, so the
// display is sampled every 2 hundredths (50 images a second) of emulated time.
inline constexpr int SAMPLE_CS = 2;
inline constexpr std::uint64_t SAMPLE_TICKS = pc::TICKS_PER_SECOND * SAMPLE_CS / 100;
static_assert(pc::TICKS_PER_SECOND * SAMPLE_CS % 100 == 0);

// Images of a recording waiting for the worker: enough for a burst of a few hundred
// milliseconds, few enough to keep memory small (300 KB each in mode 12h).
inline constexpr std::size_t IMAGES_WAITING = 8;

struct RecordingConfig {
    GifDestination destination;
    int scale = 1; // each frame pixel becomes scale × scale image pixels
    // When the encoder falls behind: wait for it (every sample is kept, for a
    // clock that does not run in real time), or leave the new picture out and
    // show the one before it longer (the display keeps its time).
    bool wait_for_encoder = false;
};

class Recording {
public:
    // The first frame sets the picture's size and the start of the sampling.
    Recording(FileWorker& worker, RecordingConfig config, const pc::Frame& first,
              GifEncoding::Done done = {});
    // Ends the recording (as end() does); the worker completes the file.
    ~Recording();
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

    // A frame presented after the first (the first included).
    void add(const pc::Frame& frame);

    // The last frame presented goes in as the last image and the file is
    // completed on the worker's thread; does not wait.
    void end();
    // Waits for the end; the encoder's result.
    const GifEncoding::Result& result();
    bool failed() const { return encoding_.failed(); }
    bool done() const { return encoding_.done(); }
    const std::string& intended_path() const { return encoding_.intended_path(); }

    struct Statistics {
        std::uint64_t samples = 0; // 20 ms points of emulated time
        std::uint64_t images = 0;  // GIF images written (equal samples in a row make one)
        std::uint64_t dropped = 0; // samples left out while the encoder was behind
        std::uint64_t bytes = 0;   // written so far
        std::chrono::nanoseconds frames_thread{0}; // the presenting thread's time here
        std::chrono::nanoseconds encoder{0};       // the worker's, on this recording
    };
    Statistics statistics() const;

    // What a recording that left samples out says about it, in the file and
    // on standard error.
    static std::string dropped_note(std::uint64_t dropped, std::uint64_t samples);

private:
    void take_sample(const pc::Frame& frame);
    void queue_pending();
    pc::Frame fitted(const pc::Frame& frame) const;

    RecordingConfig config_;
    int width_;
    int height_;
    std::uint64_t next_sample_;
    GifEncoding encoding_;

    pc::Frame held_; // the newest presented frame
    bool has_held_ = false;
    GifImage pending_; // sampled, not yet queued: its delay is still growing
    std::uint64_t pending_samples_ = 0;
    bool ended_ = false;

    std::uint64_t samples_ = 0;
    std::uint64_t dropped_ = 0;
    std::chrono::nanoseconds frames_thread_{0};
};

} // namespace host
