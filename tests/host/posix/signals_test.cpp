/*
 * Raises real signals against the handlers set by install_signal_handlers and judges them by how
 * the process ends. Each case runs in a child, because the expected result is an exit or a death;
 * distinct exit codes tell which step was reached. The terminal case forks by hand instead, so
 * that the parent can read the terminal's settings after the child is gone.
 */
#include "host/posix/signals.h"
#include "host/posix/terminal_mode.h"
#include "pc/console.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The first signal must only record a break, and the second, raised while that break is still
// pending, must exit with 255. Code 1 means the first was not recorded, code 2 that the second
// returned.
TEST(Signals, ABreakSignalIsCtrlBreakAndASecondOneEndsTheProgram) {
    for (const int first : {SIGINT, SIGTERM, SIGHUP}) {
        EXPECT_EXIT(
            {
                host::install_signal_handlers();
                pc::clear_break();
                ::raise(first);
                if (!pc::break_requested()) ::_exit(1);
                ::raise(SIGINT);
                ::_exit(2);
            },
            ::testing::ExitedWithCode(255), "")
            << first;
    }
}

// The default action of SIGPIPE kills the process, so reaching code 3 proves that it was replaced.
TEST(Signals, ABrokenPipeIsAFailedWriteNotADeath) {
    EXPECT_EXIT(
        {
            host::install_signal_handlers();
            ::raise(SIGPIPE);
            ::_exit(3);
        },
        ::testing::ExitedWithCode(3), "");
}

// Whoever started the program ignored these (nohup, `trap '' QUIT`): they
// stay ignored, so none of them half-ends the program. Exit code 7 when all
// were, and no break was asked for.
[[noreturn]] void raise_the_ignored_ones() {
    const int ignored[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, SIGPROF};
    for (const int s : ignored) ::signal(s, SIG_IGN);
    host::install_signal_handlers();
    pc::clear_break();
    for (const int s : ignored) {
        ::raise(s);
        struct sigaction now {};
        ::sigaction(s, nullptr, &now);
        // A signal can be harmless and still have had its handler replaced, so the disposition
        // itself is read back; code 10 marks a change.
        if (now.sa_handler != SIG_IGN) ::_exit(10);
    }
    ::_exit(pc::break_requested() ? 11 : 7);
}

TEST(Signals, ASignalIgnoredAtTheStartStaysIgnored) {
    EXPECT_EXIT(raise_the_ignored_ones(), ::testing::ExitedWithCode(7), "");
    // The others are still taken.
    EXPECT_EXIT(
        {
            ::signal(SIGQUIT, SIG_IGN);
            host::install_signal_handlers();
            pc::clear_break();
            ::raise(SIGTERM);
            ::_exit(pc::break_requested() ? 7 : 11);
        },
        ::testing::ExitedWithCode(7), "");
}

TEST(Signals, TheTerminalIsPutBackWhenTheProgramDies) {
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios before{};
    ASSERT_EQ(::tcgetattr(slave, &before), 0);

    for (const int fatal : {SIGABRT, SIGSEGV, SIGQUIT, SIGPROF, SIGVTALRM}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Death by a signal runs no destructors, so this object cannot restore the terminal on
            // its own: the handler has to.
            host::TerminalMode mode;
            if (!mode.enter_raw(slave)) ::_exit(1);
            ::signal(fatal, SIG_DFL); // not a sanitizer's handler: the plain death
            host::install_signal_handlers();
            if (fatal == SIGABRT) std::abort();
            ::raise(fatal);
            ::_exit(2);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // After the restore the child must still die of the same signal, so that its parent sees
        // the true cause.
        EXPECT_TRUE(WIFSIGNALED(status)) << status;
        if (WIFSIGNALED(status)) {
            EXPECT_EQ(WTERMSIG(status), fatal);
        }
        termios after{};
        ASSERT_EQ(::tcgetattr(slave, &after), 0);
        EXPECT_EQ(after.c_lflag, before.c_lflag) << fatal;
        EXPECT_EQ(after.c_iflag, before.c_iflag) << fatal;
    }
    ::close(master);
    ::close(slave);
}

} // namespace
