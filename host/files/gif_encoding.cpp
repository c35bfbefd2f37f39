#include "host/files/gif_encoding.h"

#include "host/posix/output_file.h"

#include <utility>

namespace host {

struct GifEncoding::Shared {
    GifDestination destination;
    int width;
    int height;
    int scale;
    std::size_t capacity;
    Done done;

    mutable std::mutex mutex;
    std::condition_variable changed;
    std::size_t waiting = 0; // images posted, not yet taken up by the worker
    bool ended = false;      // end() has been called
    bool failed = false;
    bool finished = false;
    std::uint64_t images = 0;
    std::uint64_t bytes = 0;
    std::chrono::nanoseconds busy{0};

    // The worker's own (the reservation is made before any job runs).
    TemporaryFile reserved;
    GifFile file;
    std::vector<std::uint8_t> previous; // the picture the images so far leave
    pc::Palette16 previous_palette{};
    Result result;

    void encode_job(GifImage& image);
    void encode(GifImage& image);
    void complete(const std::string& comment);
};

GifEncoding::GifEncoding(FileWorker& worker, GifDestination destination, int width, int height,
                         int scale, std::size_t capacity, Done done)
    : worker_(worker), shared_(std::make_shared<Shared>()) {
    Shared& s = *shared_;
    s.destination = std::move(destination);
    s.width = width;
    s.height = height;
    s.scale = scale;
    s.capacity = std::max<std::size_t>(capacity, 1);
    s.done = std::move(done);
    if (!s.destination.numbered_in.empty()) {
        if (s.reserved.create_numbered(s.destination.numbered_in, NUMBERED_PREFIX, NUMBERED_SUFFIX,
                                       s.result.error))
            intended_path_ = path_in(s.destination.numbered_in,
                                     s.reserved.intended_name(NUMBERED_PREFIX, NUMBERED_SUFFIX));
        else
            s.failed = true;
    }
}

GifEncoding::~GifEncoding() {
    end();
}

void GifEncoding::post(GifImage image) {
    worker_.post(
        [shared = shared_, image = std::move(image)]() mutable { shared->encode_job(image); });
}

bool GifEncoding::try_add(GifImage& image, bool always) {
    {
        const std::lock_guard lock(shared_->mutex);
        if (shared_->ended || shared_->failed) return true; // too late: dropped
        if (!always && shared_->waiting >= shared_->capacity) return false;
        ++shared_->waiting;
    }
    post(std::move(image));
    return true;
}

void GifEncoding::add(GifImage image) {
    {
        std::unique_lock lock(shared_->mutex);
        shared_->changed.wait(
            lock, [this] { return shared_->waiting < shared_->capacity || shared_->failed; });
        if (shared_->ended || shared_->failed) return;
        ++shared_->waiting;
    }
    post(std::move(image));
}

void GifEncoding::end(std::string comment) {
    {
        const std::lock_guard lock(shared_->mutex);
        if (shared_->ended) return;
        shared_->ended = true;
    }
    worker_.post([shared = shared_, comment = std::move(comment)] { shared->complete(comment); });
}

const GifEncoding::Result& GifEncoding::result() {
    std::unique_lock lock(shared_->mutex);
    shared_->changed.wait(lock, [this] { return shared_->finished; });
    return shared_->result;
}

bool GifEncoding::done() const {
    const std::lock_guard lock(shared_->mutex);
    return shared_->finished;
}

bool GifEncoding::failed() const {
    const std::lock_guard lock(shared_->mutex);
    return shared_->failed;
}

std::uint64_t GifEncoding::images_written() const {
    const std::lock_guard lock(shared_->mutex);
    return shared_->images;
}

std::uint64_t GifEncoding::bytes_written() const {
    const std::lock_guard lock(shared_->mutex);
    return shared_->bytes;
}

std::chrono::nanoseconds GifEncoding::busy() const {
    const std::lock_guard lock(shared_->mutex);
    return shared_->busy;
}

void GifEncoding::Shared::encode_job(GifImage& image) {
    {
        const std::lock_guard lock(mutex);
        --waiting;
        changed.notify_all(); // room for the frames' thread
        if (failed) return;   // images after a failed write are dropped
    }
    const auto start = std::chrono::steady_clock::now();
    encode(image);
    const auto spent = std::chrono::steady_clock::now() - start;
    const std::lock_guard lock(mutex);
    busy += spent;
    bytes = file.bytes_written();
    if (!result.error.empty()) {
        failed = true;
        changed.notify_all();
    } else {
        ++images;
    }
}

void GifEncoding::Shared::encode(GifImage& image) {
    std::string error;
    if (!file.is_open()) {
        if (!file.open(destination, width, height, scale, image.palette, error,
                       std::move(reserved))) {
            result.error = error;
            return;
        }
        previous.clear();
    }
    PixelRect rect{0, 0, width, height};
    // Only the part that changed, drawn over the last image; a new palette
    // changes every pixel's colour, so then the whole picture goes in.
    if (!previous.empty() && previous_palette == image.palette) {
        rect = changed_rect(previous, image.pixels, width, height);
        if (rect.w == 0) rect = {0, 0, 1, 1}; // an image has one pixel at least
    }
    if (!file.add_image(image.pixels, rect, image.delay_cs, image.palette, error)) {
        result.error = error;
        return;
    }
    std::swap(previous, image.pixels);
    previous_palette = image.palette;
}

void GifEncoding::Shared::complete(const std::string& comment) {
    if (result.error.empty() && file.is_open()) {
        std::string error;
        if ((comment.empty() || file.add_comment(comment, error)) && file.commit(error)) {
            result.written = true;
            result.path = file.written_path();
            result.note = comment;
        } else {
            result.error = error;
        }
    }
    file.abandon();
    reserved.discard(); // a number held for a recording that never wrote an image
    if (done) done(result);
    const std::lock_guard lock(mutex);
    bytes = file.bytes_written();
    finished = true;
    changed.notify_all();
}

} // namespace host
