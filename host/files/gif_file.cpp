#include "host/files/gif_file.h"

#include "host/posix/fd_io.h"
#include "host/posix/output_file.h"

#include <gif_lib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {
namespace {

std::string errno_text(int error) {
    return std::strerror(error);
}

// The colour map giflib takes: 16 entries, 4 bits per pixel.
ColorMapObject* make_colour_map(const pc::Palette16& palette) {
    GifColorType colours[16];
    for (std::size_t i = 0; i < palette.size(); ++i)
        colours[i] = {palette[i].r, palette[i].g, palette[i].b};
    return GifMakeMapObject(16, colours);
}

} // namespace

PixelRect changed_rect(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b,
                       int width, int height) {
    const auto w = static_cast<std::size_t>(width);
    int top = -1;
    int bottom = -1;
    int left = width;
    int right = -1;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* pa = a.data() + static_cast<std::size_t>(y) * w;
        const std::uint8_t* pb = b.data() + static_cast<std::size_t>(y) * w;
        if (std::memcmp(pa, pb, w) == 0) continue;
        if (top < 0) top = y;
        bottom = y;
        int first = 0;
        while (pa[first] == pb[first]) ++first;
        int last = width - 1;
        while (pa[last] == pb[last]) --last;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    if (top < 0) return {};
    return {left, top, right - left + 1, bottom - top + 1};
}

GifFile::~GifFile() {
    abandon();
}

int GifFile::collect(GifFileType* gif, const unsigned char* data, int size) {
    auto* self = static_cast<GifFile*>(gif->UserData);
    self->buffer_.insert(self->buffer_.end(), data, data + size);
    return size;
}

bool GifFile::fail(std::string& error, const std::string& what) {
    error = what;
    abandon();
    return false;
}

bool GifFile::flush(std::string& error) {
    if (buffer_.empty()) return true;
    if (!write_all(fd(), buffer_.data(), buffer_.size())) return fail(error, errno_text(errno));
    bytes_written_ += buffer_.size();
    buffer_.clear();
    return true;
}

bool GifFile::open(const GifDestination& destination, int width, int height, int scale,
                   const pc::Palette16& palette, std::string& error, TemporaryFile reserved) {
    abandon();
    width_ = width;
    height_ = height;
    scale_ = std::max(scale, 1);
    palette_ = palette;
    bytes_written_ = 0;
    destination_ = destination;
    written_path_.clear();
    mode_ = new_file_mode();

    if (!destination.numbered_in.empty()) {
        temp_ = std::move(reserved);
        if (!temp_.is_open() && !temp_.create_numbered(destination.numbered_in, NUMBERED_PREFIX,
                                                       NUMBERED_SUFFIX, error))
            return fail(error, error);
    } else {
        const auto target = output_target(destination.path, error);
        if (!target) return fail(error, error);
        if (!target->device.empty()) {
            // A device or a pipe: nothing to rename, written as it goes.
            device_fd_ = open_output_device(target->device, error);
            if (device_fd_ < 0) return fail(error, error);
        }
        final_name_ = target->name;
        struct stat st {};
        if (device_fd_ < 0 && ::stat(path_in(target->dir, final_name_).c_str(), &st) == 0)
            mode_ = st.st_mode & 07777; // a replaced file keeps its permissions
        if (device_fd_ < 0 && !temp_.create(target->dir, final_name_, error))
            return fail(error, error);
    }

    int code = 0;
    gif_ = EGifOpen(this, collect, &code);
    if (gif_ == nullptr) return fail(error, GifErrorString(code));
    EGifSetGifVersion(gif_, true);
    ColorMapObject* map = make_colour_map(palette);
    const int screen = EGifPutScreenDesc(gif_, width_ * scale_, height_ * scale_, 8, 0, map);
    GifFreeMapObject(map);
    if (screen == GIF_ERROR) return fail(error, GifErrorString(gif_->Error));

    // The NETSCAPE2.0 application extension: loop count 0, for ever.
    static const unsigned char NETSCAPE[] = "NETSCAPE2.0";
    unsigned char loop[] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif_, 11, NETSCAPE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif_, sizeof loop, loop) == GIF_ERROR ||
        EGifPutExtensionTrailer(gif_) == GIF_ERROR)
        return fail(error, GifErrorString(gif_->Error));
    return flush(error);
}

bool GifFile::add_image(const std::vector<std::uint8_t>& pixels, const PixelRect& rect,
                        int delay_cs, const pc::Palette16& palette, std::string& error) {
    if (gif_ == nullptr) return fail(error, "the recording is not open");
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT; // each image is drawn over the last
    control.UserInputFlag = false;
    control.DelayTime = std::clamp(delay_cs, 0, LONGEST_GIF_DELAY);
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const auto length = EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) ==
        GIF_ERROR)
        return fail(error, GifErrorString(gif_->Error));

    ColorMapObject* local = palette == palette_ ? nullptr : make_colour_map(palette);
    const int described = EGifPutImageDesc(gif_, rect.x * scale_, rect.y * scale_, rect.w * scale_,
                                           rect.h * scale_, false, local);
    if (local != nullptr) GifFreeMapObject(local);
    if (described == GIF_ERROR) return fail(error, GifErrorString(gif_->Error));

    line_.resize(static_cast<std::size_t>(rect.w) * static_cast<std::size_t>(scale_));
    for (int y = rect.y; y < rect.y + rect.h; ++y) {
        const std::uint8_t* row = pixels.data() +
                                  static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                                  static_cast<std::size_t>(rect.x);
        std::size_t out = 0;
        for (int x = 0; x < rect.w; ++x)
            for (int k = 0; k < scale_; ++k) line_[out++] = row[x] & 0x0F;
        for (int k = 0; k < scale_; ++k)
            if (EGifPutLine(gif_, line_.data(), static_cast<int>(line_.size())) == GIF_ERROR)
                return fail(error, GifErrorString(gif_->Error));
    }
    return flush(error);
}

bool GifFile::add_comment(const std::string& text, std::string& error) {
    if (gif_ == nullptr) return fail(error, "the recording is not open");
    if (EGifPutComment(gif_, text.c_str()) == GIF_ERROR)
        return fail(error, GifErrorString(gif_->Error));
    return flush(error);
}

bool GifFile::commit(std::string& error) {
    if (gif_ == nullptr) return fail(error, "the recording is not open");
    int code = 0;
    const int closed = EGifCloseFile(gif_, &code); // writes the trailer
    gif_ = nullptr;
    if (closed == GIF_ERROR) return fail(error, GifErrorString(code));
    if (!flush(error)) return false;
    if (device_fd_ >= 0) {
        const int fd = device_fd_;
        device_fd_ = -1;
        if (::close(fd) != 0) return fail(error, errno_text(errno));
        written_path_ = destination_.path;
        return true;
    }
    if (destination_.numbered_in.empty()) {
        if (!temp_.replace(final_name_, mode_, error)) return fail(error, error);
        written_path_ = destination_.path;
        return true;
    }
    const auto name = temp_.take_numbered_name(NUMBERED_PREFIX, NUMBERED_SUFFIX, mode_, error);
    if (!name) return fail(error, error);
    written_path_ = path_in(destination_.numbered_in, *name);
    return true;
}

void GifFile::close_gif() {
    if (gif_ == nullptr) return;
    int code = 0;
    EGifCloseFile(gif_, &code);
    gif_ = nullptr;
}

void GifFile::abandon() {
    close_gif();
    buffer_.clear();
    if (device_fd_ >= 0) ::close(device_fd_);
    device_fd_ = -1;
    temp_.discard();
}

} // namespace host
