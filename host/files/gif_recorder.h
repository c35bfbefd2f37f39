// --record: an animated GIF of the frames the emulated display presents. A
// display decorator: frames pass on to the real back-end first, untouched,
// and the recording samples them by emulated time.
#pragma once

#include "host/files/gif_recorder_writer.h"
#include "pc/clock.h"
#include "pc/display.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace host {

struct RecordConfig {
    std::string path;
    int scale = 1; // each frame pixel becomes scale × scale image pixels
};

// GIF delays are whole hundredths, and browsers show 0 or 1 as 10, so the
// display is sampled every 2 hundredths (50 images a second) of emulated time.
inline constexpr int SAMPLE_CS = 2;
inline constexpr std::uint64_t SAMPLE_TICKS = pc::TICKS_PER_SECOND * SAMPLE_CS / 100;
static_assert(pc::TICKS_PER_SECOND * SAMPLE_CS % 100 == 0);

class GifRecorder final : public pc::Display {
public:
    GifRecorder(RecordConfig config, pc::Display& shown);
    ~GifRecorder() override;
    GifRecorder(const GifRecorder&) = delete;
    GifRecorder& operator=(const GifRecorder&) = delete;

    void mode_changed(const pc::ModeInfo& info) override;
    void present(const pc::Frame& frame, const pc::VideoMemory& memory) override;

    enum class Outcome { Written, NothingRecorded, Failed };
    // Ends the recording: the last presented frame goes in as the last
    // image, the file is completed and put in place. Failed: `error` says
    // why, and no file was left. The outcome is the same on later calls.
    Outcome finish(std::string& error);

    struct Statistics {
        std::uint64_t samples = 0;       // 20 ms points of emulated time
        std::uint64_t images = 0;        // GIF images (equal samples in a row make one)
        std::uint64_t bytes = 0;         // written so far
        std::chrono::nanoseconds cpu{0}; // host time spent recording, copies included
    };
    const Statistics& statistics() const { return statistics_; }

private:
    void take_sample(const pc::Frame& frame);
    void write_pending();
    void stop(const std::string& error);
    bool same_picture(const pc::Frame& a, const pc::Frame& b) const;
    pc::Frame fitted_to_recording(const pc::Frame& frame) const;

    RecordConfig config_;
    pc::Display& shown_;
    GifFileWriter writer_;

    enum class State { Waiting, Recording, Over, Failed } state_ = State::Waiting;
    bool session_over_ = false; // the graphics mode that was recorded has ended
    int width_ = 0;
    int height_ = 0;
    std::uint64_t next_sample_ = 0; // emulated time of the next sample point

    pc::Frame held_; // the newest presented frame
    bool has_held_ = false;
    pc::Frame pending_; // sampled, not yet written: its delay is still growing
    std::uint64_t pending_samples_ = 0;
    pc::Frame written_; // the picture the images so far leave
    bool has_written_ = false;

    std::string error_;
    Outcome outcome_ = Outcome::NothingRecorded;
    bool finished_ = false;
    Statistics statistics_;
};

} // namespace host
