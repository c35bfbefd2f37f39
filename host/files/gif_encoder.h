// The images of a recording encoded and written on a thread of their own, so
// that the thread that presents the frames never waits for giflib or the disk.
#pragma once

#include "host/files/gif_recorder_writer.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace host {

// One image of the animation: a whole frame of colour indices, shown for
// `delay_cs` hundredths.
struct GifImage {
    std::vector<std::uint8_t> pixels;
    pc::Palette16 palette{};
    int delay_cs = 0;
};

class GifEncoder {
public:
    struct Result {
        bool written = false;
        std::string path;  // the file written, as a user would name it
        std::string error; // why it was not
        std::string note;  // the comment written in the file, if any
    };
    // Called on the encoder's thread once the file is complete or has failed.
    using Done = std::function<void(const Result&)>;

    // The file is made with the first image; a numbered one is reserved
    // now, so that numbers follow the order recordings start in. At most
    // `capacity` images wait.
    GifEncoder(GifDestination destination, int width, int height, int scale, std::size_t capacity,
               Done done = {});
    // Waits for what is queued, as end() and result() would.
    ~GifEncoder();
    GifEncoder(const GifEncoder&) = delete;
    GifEncoder& operator=(const GifEncoder&) = delete;

    // Queues `image` (moved from) unless `capacity` images are waiting; with
    // `always`, whatever is waiting.
    bool try_add(GifImage& image, bool always = false);
    // Queues `image`, waiting for room.
    void add(GifImage image);
    // Nothing more comes: `comment` (if any) goes in, the file is completed
    // and named. Does not wait.
    void end(std::string comment = {});
    // Waits for the end (end() must have been called) and says how it went.
    const Result& result();
    // The file a numbered destination is to become, as a user would name it.
    const std::string& intended_path() const { return intended_path_; }
    // True once the file is complete or has failed (result() would not wait).
    bool done() const;
    // True once a write failed: later images are dropped unencoded.
    bool failed() const;

    std::uint64_t images_written() const;
    std::uint64_t bytes_written() const;
    std::chrono::nanoseconds busy() const; // the thread's time encoding and writing

private:
    void run();
    void encode(GifImage& image);

    GifDestination destination_;
    int width_;
    int height_;
    int scale_;
    std::size_t capacity_;
    Done done_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<GifImage> queue_;
    std::optional<std::string> end_comment_; // set by end()
    bool failed_ = false;
    bool finished_ = false;
    std::uint64_t images_ = 0;
    std::uint64_t bytes_ = 0;
    std::chrono::nanoseconds busy_{0};

    std::string intended_path_;

    // The thread's own.
    TemporaryFile reserved_;
    GifFileWriter writer_;
    std::vector<std::uint8_t> previous_; // the picture the images so far leave
    pc::Palette16 previous_palette_{};
    Result result_;

    std::thread thread_;
};

} // namespace host
