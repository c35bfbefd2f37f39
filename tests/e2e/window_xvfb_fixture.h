// An X server of its own for window tests: Xvfb on a free display number,
// which it picks itself (-displayfd), so test processes running side by side
// never share one.
#pragma once

#include <string>
#include <sys/types.h>

namespace e2e {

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

} // namespace e2e
