/*
 * Passes images from the frames' thread through a bounded queue to one thread that encodes them
 * into a GIF. The queue, the flags and the counters are shared under mutex_; the writer and the
 * previous picture belong to the encoding thread alone. Setting end_comment_ closes the queue:
 * run() empties it, commits the file, calls done_ and only then sets finished_, which result()
 * waits for. A first error sets failed_, and images are dropped from then on.
 */
#include "host/files/gif_encoder.h"

#include "host/posix/output_file.h"

#include <utility>

namespace host {

GifEncoder::GifEncoder(GifDestination destination, int width, int height, int scale,
                       std::size_t capacity, Done done)
    : destination_(std::move(destination)), width_(width), height_(height), scale_(scale),
      capacity_(std::max<std::size_t>(capacity, 1)), done_(std::move(done)) {
    if (!destination_.numbered_in.empty()) {
        if (reserved_.create_numbered(destination_.numbered_in, NUMBERED_PREFIX, NUMBERED_SUFFIX,
                                      result_.error))
            intended_path_ = path_in(destination_.numbered_in,
                                     reserved_.intended_name(NUMBERED_PREFIX, NUMBERED_SUFFIX));
        else
            failed_ = true;
    }
    // Started even when the reservation failed, so that the error still reaches done_ and result()
    // by the usual way. Everything run() uses must be set before this line.
    thread_ = std::thread([this] { run(); });
}

GifEncoder::~GifEncoder() {
    {
        const std::lock_guard lock(mutex_);
        // Without an end() the file is still completed, with no comment; a comment already given
        // is kept.
        if (!end_comment_) end_comment_.emplace();
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

bool GifEncoder::try_add(GifImage& image, bool always) {
    {
        const std::lock_guard lock(mutex_);
        if (end_comment_) return true; // too late: dropped
        // With a capacity of 2 and two images waiting, this refuses a third and leaves it with the
        // caller, while `always` lets the queue grow to 3. After a failure the answer is true, so
        // that nobody keeps retrying an image that will be dropped.
        if (!always && queue_.size() >= capacity_ && !failed_) return false;
        if (!failed_) queue_.push_back(std::move(image));
    }
    changed_.notify_all();
    return true;
}

void GifEncoder::add(GifImage image) {
    {
        std::unique_lock lock(mutex_);
        // A failure must end this wait too, or the caller could wait for room in a recording that
        // has stopped.
        changed_.wait(lock, [this] { return queue_.size() < capacity_ || failed_; });
        if (end_comment_ || failed_) return;
        queue_.push_back(std::move(image));
    }
    changed_.notify_all();
}

void GifEncoder::end(std::string comment) {
    {
        const std::lock_guard lock(mutex_);
        if (end_comment_) return;
        end_comment_ = std::move(comment);
    }
    changed_.notify_all();
}

const GifEncoder::Result& GifEncoder::result() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return finished_; });
    return result_;
}

bool GifEncoder::done() const {
    const std::lock_guard lock(mutex_);
    return finished_;
}

bool GifEncoder::failed() const {
    const std::lock_guard lock(mutex_);
    return failed_;
}

std::uint64_t GifEncoder::images_written() const {
    const std::lock_guard lock(mutex_);
    return images_;
}

std::uint64_t GifEncoder::bytes_written() const {
    const std::lock_guard lock(mutex_);
    return bytes_;
}

std::chrono::nanoseconds GifEncoder::busy() const {
    const std::lock_guard lock(mutex_);
    return busy_;
}

void GifEncoder::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return !queue_.empty() || end_comment_; });
        if (queue_.empty()) break; // ended, and everything written
        GifImage image = std::move(queue_.front());
        queue_.pop_front();
        // Encoding runs unlocked, so the frames' thread can queue images meanwhile. The counters
        // are copied back under the lock afterwards, which lets other threads read them without
        // touching writer_.
        lock.unlock();
        changed_.notify_all(); // room for the frames' thread
        const auto start = std::chrono::steady_clock::now();
        encode(image);
        const auto spent = std::chrono::steady_clock::now() - start;
        lock.lock();
        busy_ += spent;
        bytes_ = writer_.bytes_written();
        if (!result_.error.empty()) {
            failed_ = true;
            queue_.clear();
            changed_.notify_all();
        } else {
            ++images_;
        }
    }
    const std::string comment = *end_comment_;
    lock.unlock();

    // If no image ever came, the writer was never opened: the result then has neither `written`
    // nor an error.
    if (result_.error.empty() && writer_.is_open()) {
        std::string error;
        if ((comment.empty() || writer_.add_comment(comment, error)) && writer_.commit(error)) {
            result_.written = true;
            result_.path = writer_.written_path();
            result_.note = comment;
        } else {
            result_.error = error;
        }
    }
    writer_.abandon();
    // Called unlocked, so the callback may use the counters, but it must not call result():
    // finished_ is set only after it returns.
    if (done_) done_(result_);
    lock.lock();
    bytes_ = writer_.bytes_written();
    finished_ = true;
    changed_.notify_all();
}

void GifEncoder::encode(GifImage& image) {
    std::string error;
    if (!writer_.is_open()) {
        // The first image's palette becomes the file's global one, and the reserved temporary
        // passes to the writer.
        if (!writer_.open(destination_, width_, height_, scale_, image.palette, error,
                          std::move(reserved_))) {
            result_.error = error;
            return;
        }
        previous_.clear();
    }
    PixelRect rect{0, 0, width_, height_};
    // Only the part that changed, drawn over the last image; a new palette
    // changes every pixel's colour, so then the whole picture goes in.
    if (!previous_.empty() && previous_palette_ == image.palette) {
        rect = changed_rect(previous_, image.pixels, width_, height_);
        // An unchanged picture cannot be skipped, since its delay would be lost and the animation
        // would run short.
        if (rect.w == 0) rect = {0, 0, 1, 1}; // an image has one pixel at least
    }
    if (!writer_.add_image(image.pixels, rect, image.delay_cs, image.palette, error)) {
        result_.error = error;
        return;
    }
    // Keeps the whole frame, not just the rectangle written, because the next comparison needs
    // every pixel. The swap avoids a copy; the caller's image is used up.
    std::swap(previous_, image.pixels);
    previous_palette_ = image.palette;
}

} // namespace host
