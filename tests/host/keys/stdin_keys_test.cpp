// Standard input and the terminal, on pseudo-terminals and pipes.
#include "host/keys/stdin_keys.h"
#include "host/posix/terminal_mode.h"
#include "pc/console.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Both ends of a pseudo-terminal, closed when the test's scope ends. Bytes written to master
// arrive as typed input on slave, the end given to the code under test. The descriptors have one
// owner: a copied Pty would close them twice.
struct Pty {
    int master = -1;
    int slave = -1;
    Pty() { EXPECT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0); }
    ~Pty() {
        ::close(master);
        ::close(slave);
    }
    // The ASSERT leaves only this function when the write falls short; the calling test goes on
    // and fails at its own key comparison.
    void type(const std::string& bytes) const {
        ASSERT_EQ(::write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
};

// Waits in steps of 20 ms, so silence costs about 400 ms with the default 20 rounds. It stops at
// the first poll that yields a key and returns what that poll gave, so a test should write all the
// bytes it expects back in a single write.
std::vector<std::pair<int, int>> drain(host::StdinKeys& keys, int rounds = 20) {
    std::deque<pc::Keystroke> out;
    for (int i = 0; i < rounds && out.empty(); ++i) {
        keys.wait(20);
        keys.poll(out, pc::KEY_BUFFER_KEYS);
    }
    std::vector<std::pair<int, int>> v;
    for (const auto& k : out) v.emplace_back(k.ascii, k.scan);
    return v;
}

// Compares field by field, since a memcmp of two termios would also take in padding. Line speeds
// are not compared.
bool same_settings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::equal(std::begin(a.c_cc), std::end(a.c_cc), b.c_cc);
}

TEST(TerminalMode, RawKeysWithCtrlCStillASignalAndOutputUntouched) {
    Pty pty;
    termios before{};
    ASSERT_EQ(::tcgetattr(pty.slave, &before), 0);
    {
        // The inner block bounds the lifetime of mode, so that its destructor has run before the
        // settings are read again below.
        host::TerminalMode mode;
        ASSERT_TRUE(mode.enter_raw(pty.slave));
        termios raw{};
        ASSERT_EQ(::tcgetattr(pty.slave, &raw), 0);
        EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | IEXTEN), 0U);
        EXPECT_NE(raw.c_lflag & ISIG, 0U);
        // With ICRNL off Enter arrives as CR, not LF; with IXON off Ctrl+S and Ctrl+Q arrive as
        // bytes and do not stop and start the output.
        EXPECT_EQ(raw.c_iflag & (ICRNL | IXON), 0U);
        EXPECT_EQ(raw.c_oflag, before.c_oflag);
        EXPECT_EQ(raw.c_cc[VINTR], before.c_cc[VINTR]);
        EXPECT_EQ(raw.c_cc[VSUSP], _POSIX_VDISABLE);
        EXPECT_EQ(raw.c_cc[VQUIT], _POSIX_VDISABLE);
        EXPECT_EQ(raw.c_cc[VMIN], 1);
    } // the destructor puts the settings back
    termios after{};
    ASSERT_EQ(::tcgetattr(pty.slave, &after), 0);
    EXPECT_TRUE(same_settings(before, after));
}

TEST(TerminalMode, RestoreIsIdempotentAndAPipeIsNotATerminal) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    host::TerminalMode mode;
    // A pipe has no terminal settings to save, so the two restores that follow have nothing to put
    // back and must do no harm. The same object must still work on a real terminal afterwards.
    EXPECT_FALSE(mode.enter_raw(fds[0]));
    mode.restore();
    mode.restore();
    ::close(fds[0]);
    ::close(fds[1]);

    Pty pty;
    termios before{};
    ASSERT_EQ(::tcgetattr(pty.slave, &before), 0);
    ASSERT_TRUE(mode.enter_raw(pty.slave));
    mode.restore();
    // Echo off is a setting that differs from the saved one. If restore kept its copy after the
    // first use, the next call would turn ECHO on again and the last check would fail.
    termios changed = before;
    changed.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ASSERT_EQ(::tcsetattr(pty.slave, TCSANOW, &changed), 0);
    mode.restore(); // nothing saved any more: the later change stays
    termios now{};
    ASSERT_EQ(::tcgetattr(pty.slave, &now), 0);
    EXPECT_EQ(now.c_lflag & ECHO, 0U);
}

// Once a signal has given the screen back, nothing more is drawn on it:
// the restore comes last, after any write already under way. The screen is
// a pipe read all along, as a terminal reads, so that no write waits on it.
TEST(TerminalMode, NoWriteReachesTheScreenAfterASignalGaveItBack) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::string out;
    std::thread terminal([&] {
        char buffer[4096];
        for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;)
            out.append(buffer, static_cast<std::size_t>(n));
    });
    static const char RESTORE[] = "<restored>";
    host::TerminalMode::set_screen_restore(nullptr, nullptr, RESTORE, sizeof RESTORE - 1, ends[1]);
    EXPECT_TRUE(host::TerminalMode::write_to_screen(ends[1], "frame1", 6));
    std::atomic<bool> stop{false};
    std::atomic<int> drawn{0};
    std::atomic<int> refused{0};
    std::thread drawer([&] {
        while (!stop.load()) {
            if (host::TerminalMode::write_to_screen(ends[1], "frame", 5))
                ++drawn;
            else
                ++refused;
            std::this_thread::yield();
        }
    });
    // Each wait is bounded: a drawer that never got going fails the test
    // below rather than holding it.
    const auto until = [](const std::atomic<int>& count) {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (count.load() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
    };
    until(drawn);
    host::TerminalMode::restore_from_signal();
    until(refused);
    stop.store(true);
    drawer.join();
    EXPECT_GT(drawn.load(), 0);
    EXPECT_GT(refused.load(), 0);
    EXPECT_FALSE(host::TerminalMode::write_to_screen(ends[1], "late", 4));
    ::close(ends[1]);
    terminal.join();
    ::close(ends[0]);
    ASSERT_GE(out.size(), sizeof RESTORE - 1);
    EXPECT_EQ(out.substr(out.size() - (sizeof RESTORE - 1)), RESTORE);
    EXPECT_EQ(out.find(RESTORE), out.size() - (sizeof RESTORE - 1));
    EXPECT_EQ(out.rfind("frame1", 0), 0U);
    // A screen taken again (or no longer taken) is written as before.
    host::TerminalMode::clear_screen_restore();
    const int null = ::open("/dev/null", O_WRONLY);
    EXPECT_TRUE(host::TerminalMode::write_to_screen(null, "x", 1));
    ::close(null);
}

TEST(StdinKeys, TerminalKeysAreDecoded) {
    Pty pty;
    host::TerminalMode mode;
    ASSERT_TRUE(mode.enter_raw(pty.slave));
    // The second argument chooses how bytes are read: true decodes terminal sequences, so ESC [ A
    // becomes the one key {0, 0x48}. The pipe tests pass false, and there an ESC is simply the key
    // 27.
    host::StdinKeys keys(pty.slave, true);

    // No Enter is needed after the sequence because raw mode has turned line buffering off;
    // otherwise the bytes would stay in the terminal until a line was complete.
    pty.type("\x1b[A");
    EXPECT_EQ(drain(keys), (std::vector<std::pair<int, int>>{{0, 0x48}}));
    pty.type("y\r");
    EXPECT_EQ(drain(keys), (std::vector<std::pair<int, int>>{{'y', 0}, {13, 0}}));
    EXPECT_FALSE(keys.ended());
}

TEST(StdinKeys, EscAloneArrivesAfterThePauseWithoutAnotherKey) {
    Pty pty;
    host::TerminalMode mode;
    ASSERT_TRUE(mode.enter_raw(pty.slave));
    host::StdinKeys keys(pty.slave, true);

    pty.type("\x1b");
    std::deque<pc::Keystroke> out;
    // A timeout of 0 does not block, so this poll comes right after the ESC, normally well inside
    // the decoder's 30 ms pause.
    keys.wait(0);
    keys.poll(out, pc::KEY_BUFFER_KEYS);
    EXPECT_TRUE(out.empty()); // could still be the start of a sequence
    // The wait returns once the pause is over, well before its own timeout.
    const auto start = std::chrono::steady_clock::now();
    while (out.empty() && std::chrono::steady_clock::now() - start < 2s) {
        // A wait that ignored the pending ESC would sleep the full 1000 ms and break the 500 ms
        // limit below. The loop allows for a wait that returns a little early.
        keys.wait(1000);
        keys.poll(out, pc::KEY_BUFFER_KEYS);
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(out.size(), 1U);
    EXPECT_EQ(out.front().ascii, 27);
    EXPECT_LT(waited, 500ms);
}

TEST(StdinKeys, APipeGivesItsBytesThenEnds) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    host::StdinKeys keys(fds[0], false);
    ASSERT_EQ(::write(fds[1], "12\r\n\x1b", 5), 5);
    // Five bytes give four keys: CR LF counts as one Enter, and the final ESC comes out at once,
    // without the pause a terminal needs.
    EXPECT_EQ(drain(keys),
              (std::vector<std::pair<int, int>>{{'1', 0}, {'2', 0}, {13, 0}, {27, 0}}));
    // An empty pipe is not an ended one. As long as the write end is open more may come; only
    // after the close does the next poll find the end.
    EXPECT_FALSE(keys.ended());
    ::close(fds[1]);
    std::deque<pc::Keystroke> out;
    keys.poll(out, pc::KEY_BUFFER_KEYS);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(keys.ended());
    EXPECT_EQ(keys.read_error(), 0);
    EXPECT_FALSE(pc::break_requested()) << "the end of a pipe is no hangup";
    ::close(fds[0]);
}

TEST(StdinKeys, WaitReturnsWhenAKeyArrives) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    host::StdinKeys keys(fds[0], false);
    std::thread typist([&] {
        std::this_thread::sleep_for(50ms);
        ASSERT_EQ(::write(fds[1], "k", 1), 1);
    });
    const auto start = std::chrono::steady_clock::now();
    keys.wait(5000);
    const auto waited = std::chrono::steady_clock::now() - start;
    typist.join();
    // The key comes after 50 ms and the timeout is 5 s, so 2 s tells the two apart even on a busy
    // machine. The drain that follows shows that wait left the key to be read.
    EXPECT_LT(waited, 2s);
    EXPECT_EQ(drain(keys), (std::vector<std::pair<int, int>>{{'k', 0}}));
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST(StdinKeys, AFileIsReadToItsEndAndABadDescriptorEndsInput) {
    // mkstemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/vgapan-keys-XXXXXX";
    const int fd = ::mkstemp(name);
    ASSERT_GE(fd, 0);
    const std::string text(10000, 'a');
    ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::lseek(fd, 0, SEEK_SET);
    // Writing left the file offset at the end; without the lseek above, the first read would find
    // no data.
    host::StdinKeys keys(fd, false);
    std::deque<pc::Keystroke> out;
    while (!keys.ended()) keys.poll(out, pc::KEY_BUFFER_KEYS);
    EXPECT_EQ(out.size(), text.size());
    ::close(fd);
    ::unlink(name);

    host::StdinKeys closed(fd, false); // the descriptor is gone now
    // The read fails on the closed descriptor. Input ends as it does for a pipe, but read_error is
    // not 0, which is how a caller tells a failure from a normal end.
    closed.poll(out, pc::KEY_BUFFER_KEYS);
    EXPECT_TRUE(closed.ended());
    EXPECT_NE(closed.read_error(), 0);
}

// Input is taken from the host only as fast as the keyboard takes keys: what
// waits in a pipe stays there, nothing is dropped, and the source itself never
// holds more than one read's worth.
TEST(StdinKeys, APipeIsReadOnlyAsTheKeyboardMakesRoom) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::string text;
    for (int i = 0; i < 60000; ++i) text += static_cast<char>('a' + i % 26);
    // 60000 bytes fit in a Linux pipe of the default 64 KiB, so the write completes though nobody
    // is reading yet.
    ASSERT_EQ(::write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    auto unread = [&] {
        int n = -1;
        ::ioctl(fds[0], FIONREAD, &n);
        return n;
    };
    host::StdinKeys keys(fds[0], false);
    std::deque<pc::Keystroke> out;
    keys.poll(out, 3);
    EXPECT_EQ(out.size(), 3U);
    const int after_one_read = unread();
    EXPECT_LT(after_one_read, 60000);
    // Three keys were asked for, but one read may take up to 4096 bytes, so at least 55904 must
    // still be in the pipe.
    EXPECT_GE(after_one_read, 60000 - 4096);
    // A poll with no room must not read, and the five keys after it must come from what the first
    // read left over.
    keys.poll(out, 0);
    keys.poll(out, 5);
    EXPECT_EQ(unread(), after_one_read) << "read again before the keys read last were taken";

    ::close(fds[1]);
    std::string got;
    for (const auto& k : out) got += static_cast<char>(k.ascii);
    out.clear();
    // The limit on polls keeps a source that never ends from hanging the test; 100000 is enough
    // even at one key per poll.
    for (int polls = 0; !keys.ended() && polls < 100000; ++polls) {
        keys.poll(out, pc::KEY_BUFFER_KEYS);
        for (const auto& k : out) got += static_cast<char>(k.ascii);
        out.clear();
    }
    EXPECT_EQ(got.size(), text.size());
    EXPECT_EQ(got, text);
    ::close(fds[0]);
}

// A terminal that goes away is a hangup: the break that SIGHUP would give,
// not a failed read (which would be reported on the very terminal that left).
TEST(StdinKeys, ATerminalThatHangsUpIsABreakNotAReadError) {
    // Plain descriptors instead of a Pty, because the master is closed halfway through and the
    // destructor would close it again.
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    host::TerminalMode mode;
    ASSERT_TRUE(mode.enter_raw(slave));
    host::StdinKeys keys(slave, true);
    // The break request outlives a single test, so it is cleared here to make the checks below
    // meaningful, and again at the end for the tests that follow.
    pc::clear_break();
    ASSERT_EQ(::write(master, "ab", 2), 2);
    std::deque<pc::Keystroke> out;
    for (int i = 0; i < 100 && out.size() < 2; ++i) {
        keys.wait(20);
        keys.poll(out, pc::KEY_BUFFER_KEYS);
    }
    EXPECT_EQ(out.size(), 2U);
    EXPECT_FALSE(pc::break_requested());

    ::close(master);
    for (int i = 0; i < 100 && !keys.ended(); ++i) {
        keys.wait(20);
        keys.poll(out, pc::KEY_BUFFER_KEYS);
    }
    EXPECT_TRUE(keys.ended());
    EXPECT_FALSE(keys.failed());
    EXPECT_TRUE(pc::break_requested());
    pc::clear_break();
    // Restored by hand while the slave is still open; the destructor would only run after the
    // close.
    mode.restore();
    ::close(slave);
}

} // namespace
