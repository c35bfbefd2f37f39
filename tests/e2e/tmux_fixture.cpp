/*
 * Wraps the program in a shell script, runs that in a detached tmux server and starts the tmux
 * client anew for each action on it. The constructor writes the script into dir_ before it starts
 * the session; keys, text and screen then address pane 0 through tmux(). Terminal settings and the
 * exit code come back as files in dir_, not through tmux.
 */
#include "e2e/tmux_fixture.h"

#include "e2e/process_fixture.h"

#include <atomic>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace e2e {
namespace {

// Single quotes for sh, with embedded quotes closed and reopened.
std::string quoted(const std::string& s) {
    std::string q = "'";
    // For example, it's becomes 'it'\''s'.
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

} // namespace

TmuxSession::TmuxSession(const std::vector<std::string>& args) {
    static std::atomic<int> sessions{0};
    // The process id separates test processes and the counter separates sessions within one, so
    // the destructor's kill-server ends this session alone.
    socket_ = "vgapan-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(sessions++);

    std::string command = quoted(VGAPAN_BINARY);
    for (const auto& a : args) command += " " + quoted(a);
    // The trap keeps the wrapper alive through Ctrl+C (the shell would die of
    // SIGINT with the program); the program still gets the signal.
    std::ofstream(dir_.file("run.sh"))
        << "trap : INT\n"
        << "stty -g > " << quoted(dir_.file("before")) << "\n"
        << command << "\n"
        << "echo $? > " << quoted(dir_.file("rc.tmp")) << "\n"
        << "stty -g > " << quoted(dir_.file("after")) << "\n"
        << "mv " << quoted(dir_.file("rc.tmp")) << " " << quoted(dir_.file("rc")) << "\n"
        << "exec sleep 60\n";
    // /dev/null as the configuration keeps the user's own tmux settings out. Zero means the
    // session was created, not that the program ran well.
    started_ = tmux({"-f", "/dev/null", "new-session", "-d", "-x", "100", "-y", "40",
                     "sh " + quoted(dir_.file("run.sh"))}) == 0;
}

TmuxSession::~TmuxSession() {
    tmux({"kill-server"});
}

int TmuxSession::tmux(const std::vector<std::string>& args, std::string* out) {
    std::vector<std::string> argv{"tmux", "-L", socket_};
    argv.insert(argv.end(), args.begin(), args.end());
    const Finished f = run(argv, "", std::chrono::seconds(5));
    if (out != nullptr) *out = f.out;
    return f.exit_code;
}

void TmuxSession::keys(const std::vector<std::string>& names) {
    std::vector<std::string> args{"send-keys", "-t", "0"};
    args.insert(args.end(), names.begin(), names.end());
    tmux(args);
}

void TmuxSession::text(const std::string& literal) {
    // With -l, a word such as "Enter" is typed letter by letter, not pressed as a key.
    tmux({"send-keys", "-t", "0", "-l", literal});
}

std::string TmuxSession::screen() {
    std::string out;
    tmux({"capture-pane", "-p", "-t", "0"}, &out);
    return trimmed(out);
}

bool TmuxSession::wait_for_screen(const std::string& wanted, std::chrono::milliseconds timeout,
                                  std::string* last) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Reading before the deadline check gives even a zero timeout one look.
        const std::string s = screen();
        if (last != nullptr) *last = s;
        if (s.find(wanted) != std::string::npos) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// The script renames rc into place after writing "after", so once rc exists the code is complete
// and settings_after() can be read. The pane then lasts another 60 seconds.
std::optional<int> TmuxSession::wait_for_exit(std::chrono::milliseconds timeout) {
    return wait_for_code_file(dir_.file("rc"), timeout);
}

std::string TmuxSession::settings_before() const {
    return test::file_contents(dir_.file("before"));
}
std::string TmuxSession::settings_after() const {
    return test::file_contents(dir_.file("after"));
}

} // namespace e2e
