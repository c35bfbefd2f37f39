// Running the built vgapan (and tmux) as child processes: standard input
// fed from a string or by hand, output collected, exit status and times.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace e2e {

struct Finished {
    int exit_code = -1; // when it exited
    int signal = 0;     // when a signal ended it
    bool timed_out = false;
    std::string out;
    std::string err;
    double wall_s = 0;
    double cpu_s = 0;     // user + system time of the child
    long max_rss_kib = 0; // the child's peak resident memory
};

class Child {
public:
    // Starts `argv` with standard input, output and error on pipes, or with
    // standard output on `stdout_fd` when one is given.
    explicit Child(const std::vector<std::string>& argv, int stdout_fd = -1);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    void write_input(const std::string& text);
    void close_input();
    // Collects output until standard output contains `text`; false on timeout
    // or when the child closed its output first.
    bool wait_for_output(const std::string& text, std::chrono::milliseconds timeout);
    const std::string& out() const { return out_; }
    void send_signal(int signal);
    // Collects the rest of the output and the exit status; kills the child
    // if it has not ended by then.
    Finished finish(std::chrono::milliseconds timeout);
    // Time from the start until the first byte of standard output.
    double first_output_s() const { return first_output_s_; }

private:
    bool pump(int timeout_ms); // false once both outputs are closed
    pid_t pid_ = -1;
    int in_ = -1, out_fd_ = -1, err_fd_ = -1;
    std::string out_, err_;
    std::chrono::steady_clock::time_point start_;
    double first_output_s_ = -1;
    bool reaped_ = false;
};

// The whole run: `input` on standard input (then closed), up to `timeout`.
Finished run(const std::vector<std::string>& argv, const std::string& input,
             std::chrono::milliseconds timeout = std::chrono::seconds(60));

// vgapan itself with `args`.
Finished run_vgapan(const std::vector<std::string>& args, const std::string& input,
                    std::chrono::milliseconds timeout = std::chrono::seconds(60));

// The exit code a wrapping shell wrote to `path` once the program it ran
// had ended (`...; echo $? > rc`), read as soon as it is there.
std::optional<int> wait_for_code_file(const std::string& path, std::chrono::milliseconds timeout);

// Answers for the dialogue: Enter at the five numeric questions and the
// traces question, then `mode` at the mode question.
inline std::string defaults_with_mode(const std::string& mode) {
    return "\n\n\n\n\n\n" + mode + "\n";
}

} // namespace e2e
