// vgapan on a pseudo-terminal of the test's own: the terminal as its
// standard input (and output, if asked), so that the test can type at any
// speed, watch the raw mode come and go, and hang the terminal up.
#pragma once

#include "e2e/process_fixture.h"

#include <chrono>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace e2e {

struct PtyOptions {
    // The terminal is the child's controlling terminal and the child leads
    // its session, so a hangup sends it SIGHUP as it would a login shell.
    bool controlling = true;
    // Standard output on the terminal too; otherwise on /dev/null.
    bool output_on_terminal = true;
};

class PtyChild {
public:
    PtyChild(const std::vector<std::string>& argv, PtyOptions options = {});
    ~PtyChild();
    PtyChild(const PtyChild&) = delete;
    PtyChild& operator=(const PtyChild&) = delete;

    bool started() const { return pid_ > 0; }
    // Reads the terminal's output until it contains `text`.
    bool wait_for_output(const std::string& text, std::chrono::milliseconds timeout);
    // Waits until the program has put the terminal into raw mode.
    bool wait_for_raw_mode(std::chrono::milliseconds timeout);
    // Types `bytes`, draining the terminal's output meanwhile; false if the
    // program did not take them all within `timeout`.
    bool type(std::string_view bytes, std::chrono::milliseconds timeout);
    // The terminal goes away, as when its window is closed.
    void hang_up();
    void send_signal(int signal);
    // Exit status, standard error, peak memory; the child is killed if it
    // has not ended within `timeout`.
    Finished finish(std::chrono::milliseconds timeout);

private:
    void drain();
    pid_t pid_ = -1;
    int master_ = -1;
    int err_ = -1;
    std::string out_;
    bool reaped_ = false;
};

} // namespace e2e
