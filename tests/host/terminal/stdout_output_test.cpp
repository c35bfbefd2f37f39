/*
 * Runs the output class and write_all against real descriptors: pipes, a pseudo-terminal and
 * /dev/full. Each test reads back the bytes that arrived, or checks the false result together with
 * errno. The tests open and close the descriptors themselves, and a pipe's write end has to be
 * closed before its reader can finish.
 */
#include "host/posix/fd_io.h"
#include "host/terminal/stdout_output.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pty.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// Returns at end of file or on an error, so it blocks for as long as a write end stays open.
std::string read_all(int fd) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) return text;
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

TEST(StdoutOutput, WritesToAPipeAndClearsNothingThere) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    {
        host::StdoutOutput out(fds[1]);
        EXPECT_TRUE(out.write("Enter step rate"));
        // Succeeds although no escape sequence reaches the pipe, as the text read back shows.
        EXPECT_TRUE(out.clear_screen());
        EXPECT_TRUE(out.write("\n"));
        EXPECT_TRUE(out.write(""));
    }
    ::close(fds[1]);
    EXPECT_EQ(read_all(fds[0]), "Enter step rate\n");
    ::close(fds[0]);
}

TEST(StdoutOutput, ClearsATerminalAndHomesTheCursor) {
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    host::StdoutOutput out(slave);
    EXPECT_TRUE(out.clear_screen());
    char buffer[32] = {};
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0), "\x1b[H\x1b[2J");
    ::close(master);
    ::close(slave);
}

TEST(StdoutOutput, FailuresAreReportedNotSwallowed) {
    // A reader that went away: EPIPE (SIGPIPE ignored, as the program does).
    struct sigaction ignore {
    }, previous{};
    // With the default action, the signal would end the test process before write could return.
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &previous);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    host::StdoutOutput broken(fds[1]);
    EXPECT_FALSE(broken.write("x"));
    EXPECT_EQ(errno, EPIPE);
    ::close(fds[1]);
    ::sigaction(SIGPIPE, &previous, nullptr);

    // A full device: ENOSPC.
    const int full = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    host::StdoutOutput no_space(full);
    EXPECT_FALSE(no_space.write("x"));
    EXPECT_EQ(errno, ENOSPC);
    ::close(full);

    // A closed descriptor: EBADF.
    host::StdoutOutput closed(full);
    // Nothing has been opened since the close, so the old number still refers to no file.
    EXPECT_FALSE(closed.write("x"));
    EXPECT_EQ(errno, EBADF);
}

TEST(WriteAll, LargeWritesThroughAFullNonBlockingPipeArriveWhole) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ASSERT_EQ(::fcntl(fds[1], F_SETFL, O_NONBLOCK), 0); // short writes and EAGAIN
    std::string data(1 << 20, '\0');
    // The i / 4096 term shifts the pattern in each block, so a lost or repeated block shows: byte
    // 0 is 0, byte 4096 is 1.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 4096);
    std::string received;
    // The reader must run alongside the write, since the data is larger than the pipe's usual
    // capacity.
    std::thread reader([&] { received = read_all(fds[0]); });
    EXPECT_TRUE(host::write_all(fds[1], data.data(), data.size()));
    ::close(fds[1]);
    // Closing the write end lets the reader finish; only after the join may received be read here.
    reader.join();
    ::close(fds[0]);
    EXPECT_EQ(received.size(), data.size());
    EXPECT_TRUE(received == data);
}

} // namespace
