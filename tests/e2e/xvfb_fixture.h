// An X server of its own for the tests of one process, and screenshots of
// its windows.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace e2e {

// Xvfb picks a free display number itself (-displayfd), so test processes
// running side by side never share one.
class Xvfb {
public:
    Xvfb();
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;
    bool running() const { return !name_.empty(); }
    const std::string& name() const { return name_; } // ":N"
    pid_t pid() const { return pid_; }

private:
    void stop();
    pid_t pid_ = -1;
    std::string name_;
};

// Sets DISPLAY for the lifetime of this object, then puts it back.
class DisplayFor {
public:
    explicit DisplayFor(const std::string& name);
    ~DisplayFor();
    DisplayFor(const DisplayFor&) = delete;
    DisplayFor& operator=(const DisplayFor&) = delete;

private:
    bool had_ = false;
    std::string saved_;
};

// A window's pixels as xwd dumps them, 3 bytes (R, G, B) a pixel.
struct WindowImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* at(int x, int y) const {
        return rgb.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                             static_cast<std::size_t>(x)) *
                                3;
    }
};

// The window `id` on `display` (xwd -id), or nothing if xwd failed.
std::optional<WindowImage> capture_window(const std::string& display, const std::string& id);

} // namespace e2e
