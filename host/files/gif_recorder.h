// --record: an animated GIF of the frames the emulated display presents. A
// display decorator: frames pass on to the real back-end first, untouched,
// and the recording samples them by emulated time.
#pragma once

#include "host/files/gif_recording.h"
#include "pc/display.h"

#include <optional>
#include <string>

namespace host {

struct RecordConfig {
    std::string path;
    int scale = 1; // each frame pixel becomes scale × scale image pixels
    // See RecordingConfig: set where the clock does not run in real time.
    bool wait_for_encoder = false;
};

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

    GifRecording::Statistics statistics() const;

private:
    RecordConfig config_;
    pc::Display& shown_;
    // One graphics mode is recorded: the first one that shows a frame.
    std::optional<GifRecording> recording_;
    bool mode_over_ = false;
    bool finished_ = false;
};

} // namespace host
