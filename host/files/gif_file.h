// An animated GIF written frame by frame with giflib into a temporary file
// beside its destination, given its name only once it is complete.
#pragma once

#include "host/pixels/pixel_rect.h"
#include "host/posix/temporary_files.h"
#include "pc/frame.h"

#include <cstdint>
#include <string>
#include <vector>

struct GifFileType;

namespace host {

// The smallest rectangle holding every pixel where `a` and `b` (both
// `width` × `height`) differ; empty (width 0) where they are equal.
PixelRect changed_rect(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b,
                       int width, int height);

// GIF delays count hundredths of a second in 16 bits.
inline constexpr int LONGEST_GIF_DELAY = 65535;

// Where a recording goes: the file `path` leads to (replaced at the end), or
// the next free `vgapan-NNNN.gif` in the directory `numbered_in`.
struct GifDestination {
    std::string path;
    std::string numbered_in;
};
inline constexpr const char* NUMBERED_PREFIX = "vgapan-";
inline constexpr const char* NUMBERED_SUFFIX = ".gif";

class GifFile {
public:
    GifFile() = default;
    ~GifFile();
    GifFile(const GifFile&) = delete;
    GifFile& operator=(const GifFile&) = delete;

    // Starts the file: GIF89a, a logical screen of `width` × `height` frame
    // pixels each enlarged `scale` times, `palette` as the global colour
    // table, looping for ever. False (and `error` set) when the temporary
    // cannot be made or written.
    // A numbered destination takes `reserved` (made by create_numbered
    // when the recording started) where it is open.
    bool open(const GifDestination& destination, int width, int height, int scale,
              const pc::Palette16& palette, std::string& error, TemporaryFile reserved = {});

    // One image: the `rect` part of `pixels` (a whole frame of indices) over
    // what the previous images left, shown for `delay_cs` hundredths. A
    // palette other than the global one goes in as the image's own.
    bool add_image(const std::vector<std::uint8_t>& pixels, const PixelRect& rect, int delay_cs,
                   const pc::Palette16& palette, std::string& error);

    // A comment block, for what a viewer of the images cannot tell.
    bool add_comment(const std::string& text, std::string& error);

    // Ends the file with its trailer, flushes it to the disk and gives it its
    // name. On failure the temporary is removed.
    bool commit(std::string& error);
    // The file committed, as a user would name it.
    const std::string& written_path() const { return written_path_; }
    // Removes the temporary (nothing else is touched).
    void abandon();

    bool is_open() const { return gif_ != nullptr; }
    std::uint64_t bytes_written() const { return bytes_written_; }

private:
    static int collect(GifFileType* gif, const unsigned char* data, int size);
    bool flush(std::string& error);
    bool fail(std::string& error, const std::string& what);
    void close_gif();

    int fd() const { return temp_.is_open() ? temp_.fd() : device_fd_; }

    GifFileType* gif_ = nullptr;
    TemporaryFile temp_;
    int device_fd_ = -1; // writing straight to a device or pipe instead
    GifDestination destination_;
    std::string final_name_; // what the temporary becomes, in destination's directory
    mode_t mode_ = 0;
    std::string written_path_;
    int width_ = 0;
    int height_ = 0;
    int scale_ = 1;
    pc::Palette16 palette_{};
    std::vector<unsigned char> buffer_; // giflib's output, written once per image
    std::vector<unsigned char> line_;
    std::uint64_t bytes_written_ = 0;
};

} // namespace host
