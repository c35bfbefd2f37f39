// vgapan in a real terminal: a detached tmux session on a socket of its own,
// driven with send-keys and read with capture-pane.
#pragma once

#include "support/temp_dir.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

class TmuxSession {
public:
    // Runs vgapan with `args` in a 100 x 40 pane. A wrapper records the
    // terminal settings before and after (stty -g) and the exit code, then
    // keeps the pane open so that the screen can still be read.
    explicit TmuxSession(const std::vector<std::string>& args);
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    bool started() const { return started_; }
    // tmux key names ("Enter", "C-c", "Left") or literal text.
    void keys(const std::vector<std::string>& names);
    void text(const std::string& literal);
    // The pane, one line per row, trailing blanks removed.
    std::string screen();
    // Waits until the pane shows `wanted`; the last screen when it does not.
    bool wait_for_screen(const std::string& wanted, std::chrono::milliseconds timeout,
                         std::string* last = nullptr);
    // The exit code once the program has ended.
    std::optional<int> wait_for_exit(std::chrono::milliseconds timeout);
    std::string settings_before() const;
    std::string settings_after() const;

private:
    int tmux(const std::vector<std::string>& args, std::string* out = nullptr);
    test::TempDir dir_;
    std::string socket_;
    bool started_ = false;
};

} // namespace e2e
