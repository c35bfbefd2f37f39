// One recording's images encoded into its GIF file as jobs on the file
// worker: the frames' thread hands over whole frames of colour indices and
// never waits for giflib or the disk unless it asks to.
#pragma once

#include "host/files/file_worker.h"
#include "host/files/gif_file.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace host {

// One image of the animation: a whole frame of colour indices, shown for
// `delay_cs` hundredths.
struct GifImage {
    std::vector<std::uint8_t> pixels;
    pc::Palette16 palette{};
    int delay_cs = 0;
};

class GifEncoding {
public:
    struct Result {
        bool written = false;
        std::string path;  // the file written, as a user would name it
        std::string error; // why it was not
        std::string note;  // the comment written in the file, if any
    };
    // Called on the worker's thread once the file is complete or has failed.
    using Done = std::function<void(const Result&)>;

    // The file is made with the first image; a numbered one is reserved
    // now, so that numbers follow the order recordings start in. At most
    // `capacity` images wait for the worker.
    GifEncoding(FileWorker& worker, GifDestination destination, int width, int height, int scale,
                std::size_t capacity, Done done = {});
    // Ends the file (as end() does) without waiting: the worker completes it.
    ~GifEncoding();
    GifEncoding(const GifEncoding&) = delete;
    GifEncoding& operator=(const GifEncoding&) = delete;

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
    std::chrono::nanoseconds busy() const; // the worker's time encoding and writing

private:
    // What the jobs share with the frames' thread; they hold it, so that the
    // file is completed even when this object has gone.
    struct Shared;
    void post(GifImage image);

    FileWorker& worker_;
    std::shared_ptr<Shared> shared_;
    std::string intended_path_;
};

} // namespace host
