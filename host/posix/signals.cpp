#include "host/posix/signals.h"

#include "host/posix/temporary_files.h"
#include "host/posix/terminal_mode.h"
#include "pc/console.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <pthread.h>
#include <unistd.h>

namespace host {
namespace {

// The program acts on a break at its next key read or console write. A
// program that does neither (stuck in a blocked write, say) is ended by the
// second break signal.
// Set by the first break signal and never cleared: the program acts on the
// break (and clears its request) long before it has ended, and a second
// signal on its way out must still end it at once.
std::atomic<bool> break_signalled{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void on_break_signal(int signal) {
    if (break_signalled.exchange(true) || pc::break_requested()) {
        TerminalMode::restore_from_signal();
        remove_tracked_temporaries();
        ::_exit(EXIT_FORCED_BREAK);
    }
    // SIGINT is the terminal's Ctrl+C.
    if (signal == SIGINT)
        pc::request_typed_break();
    else
        pc::request_break();
}

// Faults of the program itself, and every other signal whose default is to
// end the process (SIGQUIT and the like, sent by kill or the system).
constexpr int FAULT_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr int FATAL_SIGNALS[] = {SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,  SIGABRT, SIGQUIT, SIGTRAP,
                                 SIGSYS,  SIGXCPU, SIGUSR1, SIGUSR2, SIGALRM, SIGPROF, SIGVTALRM};
struct sigaction previous_fatal[std::size(FATAL_SIGNALS)];

bool is_fault(int signal) {
    for (const int s : FAULT_SIGNALS)
        if (s == signal) return true;
    return false;
}

// Terminal back and temporaries gone first; then the handler that was there
// before (the default, or a sanitizer's) takes the signal: a fault the
// processor raised recurs when the instruction runs again, any other is
// raised once more.
void on_fatal_signal(int signal, siginfo_t* info, void*) {
    TerminalMode::restore_from_signal();
    remove_tracked_temporaries();
    for (std::size_t i = 0; i < std::size(FATAL_SIGNALS); ++i)
        if (FATAL_SIGNALS[i] == signal) ::sigaction(signal, &previous_fatal[i], nullptr);
    const bool raised_by_processor = is_fault(signal) && info != nullptr && info->si_code > 0;
    if (!raised_by_processor) ::raise(signal);
}

// A signal ignored when the program started (nohup's SIGHUP, a job's SIGINT
// in a script, `trap '' QUIT`) stays ignored: whoever started the program
// asked for that, and a handler would end the program only half.
bool ignored_at_start(int signal) {
    struct sigaction current {};
    return ::sigaction(signal, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
           current.sa_handler == SIG_IGN;
}

// Stop (SIGTSTP): the terminal given back as at the end, then the stop
// itself, the default action, with this handler out of the way; once
// continued the terminal is taken again and the handler put back.
struct sigaction stop_handler;

void on_stop_signal(int) {
    const int saved_errno = errno;
    TerminalMode::suspend_from_signal();
    struct sigaction stop {};
    sigemptyset(&stop.sa_mask);
    stop.sa_handler = SIG_DFL;
    ::sigaction(SIGTSTP, &stop, nullptr);
    sigset_t only_stop;
    sigemptyset(&only_stop);
    sigaddset(&only_stop, SIGTSTP);
    // Blocked while its handler runs: let it through so that it stops us.
    ::pthread_sigmask(SIG_UNBLOCK, &only_stop, nullptr);
    ::raise(SIGTSTP);
    // Continued.
    ::pthread_sigmask(SIG_BLOCK, &only_stop, nullptr);
    ::sigaction(SIGTSTP, &stop_handler, nullptr);
    TerminalMode::resume_from_signal();
    errno = saved_errno;
}

std::atomic<bool> terminal_resized{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void on_window_change(int) {
    terminal_resized.store(true);
}

void set_window_change_handler(void (*handler)(int)) {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    action.sa_handler = handler;
    ::sigaction(SIGWINCH, &action, nullptr);
}

} // namespace

bool break_signal_received() noexcept {
    return break_signalled.load();
}

void watch_terminal_resizes() {
    set_window_change_handler(on_window_change);
}

void stop_watching_terminal_resizes() {
    set_window_change_handler(SIG_DFL);
}

bool terminal_resize_pending() noexcept {
    return terminal_resized.load();
}

bool take_terminal_resize() noexcept {
    return terminal_resized.exchange(false);
}

void install_signal_handlers() {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    action.sa_handler = on_break_signal;
    for (int s : {SIGINT, SIGTERM, SIGHUP})
        if (!ignored_at_start(s)) ::sigaction(s, &action, nullptr);

    // A closed pipe on standard output is a failed write (EPIPE), reported
    // by the console like any other; so is a write past the file size limit
    // (EFBIG), which would otherwise kill the process with a file cut short.
    struct sigaction ignore {};
    sigemptyset(&ignore.sa_mask);
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, nullptr);
    ::sigaction(SIGXFSZ, &ignore, nullptr);

    // Left alone where it was ignored at start (a shell without job control).
    struct sigaction stop_at_start {};
    ::sigaction(SIGTSTP, nullptr, &stop_at_start);
    if (stop_at_start.sa_handler != SIG_IGN) {
        stop_handler = {};
        sigemptyset(&stop_handler.sa_mask);
        stop_handler.sa_flags = SA_RESTART;
        stop_handler.sa_handler = on_stop_signal;
        ::sigaction(SIGTSTP, &stop_handler, nullptr);
    }

    struct sigaction fatal {};
    sigemptyset(&fatal.sa_mask);
    fatal.sa_flags = SA_RESETHAND | SA_SIGINFO;
    fatal.sa_sigaction = on_fatal_signal;
    for (std::size_t i = 0; i < std::size(FATAL_SIGNALS); ++i)
        if (!ignored_at_start(FATAL_SIGNALS[i]))
            ::sigaction(FATAL_SIGNALS[i], &fatal, &previous_fatal[i]);
}

} // namespace host
