// Reading the terminal's answers: what it can show and its cell size, among
// whatever else came back on its keyboard meanwhile.
#include "host/terminal/terminal_answers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

TEST(TerminalAnswers, WhatEachTerminalSaysIsRead) {
    const struct {
        const char* name;
        std::string bytes;
        bool answered, sixel, kitty;
        int cell_width, cell_height, text_width, text_height;
        std::string terminal; // its XTVERSION
    } table[] = {
        {"xterm -ti vt340",
         "\x1b[6;16;8t\x1b[4;640;800t\x1bP>|XTerm(379)\x1b\\\x1b[?63;1;2;4;6;9;15;16;22;28;29c",
         true, true, false, 8, 16, 800, 640, "XTerm(379)"},
        {"kitty", "\x1b_Gi=31;OK\x1b\\\x1b[6;20;10t\x1bP>|kitty(0.26.5)\x1b\\\x1b[?62;c", true,
         false, true, 10, 20, 0, 0, "kitty(0.26.5)"},
        {"WezTerm",
         "\x1b_Gi=31;OK\x1b\\\x1bP>|WezTerm 20240203-110809-5046fc22\x1b\\\x1b[?65;4;6;18;22c",
         true, true, true, 0, 0, 0, 0, "WezTerm 20240203-110809-5046fc22"},
        {"kitty refusing the image", "\x1b_Gi=31;ENODATA:no\x1b\\\x1b[?62;c", true, false, false, 0,
         0, 0, 0, ""},
        // No XTVERSION: the Device Attributes end the answers all the same.
        {"tmux", "\x1b[?1;2c", true, false, false, 0, 0, 0, 0, ""},
        {"keys typed meanwhile", "ab\x1b[A\x1b[?62;4c\r", true, true, false, 0, 0, 0, 0, ""},
        {"cut off", "\x1b[6;16;8t\x1b[?62;4", false, false, false, 8, 16, 0, 0, ""},
        {"nothing", "", false, false, false, 0, 0, 0, 0, ""},
        // A report with no size is not a size.
        {"zero size", "\x1b[6;0;0t\x1b[?62c", true, false, false, 0, 0, 0, 0, ""},
        // 4 as the device class is not sixel; only among the attributes.
        {"class 4", "\x1b[?4c", true, false, false, 0, 0, 0, 0, ""},
        // Another terminal's report in a DCS is no name.
        {"another DCS", "\x1bP1$r0m\x1b\\\x1b[?62;c", true, false, false, 0, 0, 0, 0, ""},
        // A DCS that the next answer cuts off is dropped, the answer read.
        {"a DCS cut off", "\x1bP>|kitty(0.2\x1b[6;20;10t\x1b[?62;c", true, false, false, 10, 20, 0,
         0, ""},
        {"a DCS not ended yet", "\x1b[?62;c\x1bP>|kitty(0.26.5)", true, false, false, 0, 0, 0, 0,
         ""},
        // Answers are read in their 7-bit form only.
        {"an 8-bit DCS", "\x90>|kitty(0.26.5)\x9c\x1b[?62;c", true, false, false, 0, 0, 0, 0, ""},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        const host::TerminalAnswers a = host::parse_terminal_answers(row.bytes);
        EXPECT_EQ(a.answered, row.answered);
        EXPECT_EQ(a.sixel, row.sixel);
        EXPECT_EQ(a.kitty, row.kitty);
        EXPECT_EQ(a.cell_width, row.cell_width);
        EXPECT_EQ(a.cell_height, row.cell_height);
        EXPECT_EQ(a.text_width, row.text_width);
        EXPECT_EQ(a.text_height, row.text_height);
        EXPECT_EQ(a.terminal, row.terminal);
    }
}

// A pty whose other end plays the terminal.
struct Pty {
    int master = -1;
    int slave = -1;
    Pty() {
        EXPECT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        // Raw, as the program's terminal is while it asks.
        termios t{};
        ::tcgetattr(slave, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(slave, TCSANOW, &t);
    }
    ~Pty() {
        ::close(master);
        ::close(slave);
    }
    std::string read_questions() {
        std::string got;
        char buffer[256];
        while (got.find("\x1b[c") == std::string::npos) {
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n <= 0) break;
            got.append(buffer, static_cast<std::size_t>(n));
        }
        return got;
    }
};

TEST(TerminalAnswers, AskingEndsAtTheDeviceAttributesOrTheTimeout) {
    {
        Pty pty;
        const std::string answer = "\x1b[6;18;9t\x1b[?62;4cq";
        std::thread terminal([&] {
            EXPECT_EQ(pty.read_questions(), host::terminal_questions());
            EXPECT_EQ(::write(pty.master, answer.data(), answer.size()),
                      static_cast<ssize_t>(answer.size()));
        });
        const auto start = std::chrono::steady_clock::now();
        std::string read;
        const host::TerminalAnswers a = host::ask_terminal(pty.slave, pty.slave, 5s, 10s, read);
        terminal.join();
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2s); // not the timeout
        EXPECT_TRUE(a.answered);
        EXPECT_TRUE(a.sixel);
        EXPECT_EQ(a.cell_width, 9);
        EXPECT_EQ(a.cell_height, 18);
        // Every byte read is handed on, the key typed after the answers too.
        EXPECT_EQ(read, answer);
    }
    {
        // A terminal that answers nothing: the timeout, and nothing learnt.
        Pty pty;
        const auto start = std::chrono::steady_clock::now();
        std::string read;
        const host::TerminalAnswers a = host::ask_terminal(pty.slave, pty.slave, 200ms, 5s, read);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_GE(took, 200ms);
        EXPECT_LT(took, 2s);
        EXPECT_FALSE(a.answered);
        EXPECT_FALSE(a.sixel || a.kitty);
        EXPECT_EQ(read, "");
    }
}

// A terminal on a slow link, or one gone wrong: the answers come a byte at
// a time, or bytes never stop coming, or it takes no question at all. The
// wait is bounded in each case, and what was read is all handed on.
TEST(TerminalAnswers, EveryWaitIsBounded) {
    const std::string answers = "\x1b_Gi=31;OK\x1b\\\x1b[6;20;10t\x1b[?62;c";
    const struct {
        const char* name;
        std::string bytes; // written a byte at a time
        std::chrono::milliseconds longest;
        bool answered; // the wait ended at the Device Attributes
        std::chrono::milliseconds most;
    } table[] = {
        // 50 ms between bytes, 200 ms of quiet allowed: each byte extends it.
        {"a byte every 50 ms", answers, 6s, true, 3s},
        // Bytes that never end: given up after 600 ms in all.
        {"bytes for ever", std::string(100, 'A'), 600ms, false, 1500ms},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        Pty pty;
        std::atomic<bool> stop{false};
        std::thread terminal([&] {
            pty.read_questions();
            for (const char c : row.bytes) {
                if (stop.load()) break;
                EXPECT_EQ(::write(pty.master, &c, 1), 1);
                std::this_thread::sleep_for(50ms);
            }
        });
        const auto start = std::chrono::steady_clock::now();
        std::string read;
        const host::TerminalAnswers a =
            host::ask_terminal(pty.slave, pty.slave, 200ms, row.longest, read);
        const auto took = std::chrono::steady_clock::now() - start;
        stop.store(true);
        terminal.join();
        EXPECT_LT(took, row.most);
        EXPECT_EQ(a.answered, row.answered);
        EXPECT_EQ(a.kitty, row.answered);
        EXPECT_EQ(read, row.bytes.substr(0, read.size()));
        if (row.answered) {
            EXPECT_EQ(read, row.bytes);
        }
    }
    {
        // A terminal that reads nothing, its output full: the questions are
        // given up on, on a descriptor that never blocks.
        Pty pty;
        const int out = ::open(("/proc/self/fd/" + std::to_string(pty.slave)).c_str(),
                               O_WRONLY | O_NONBLOCK | O_NOCTTY);
        ASSERT_GE(out, 0);
        const std::string fill(4096, 'x');
        while (::write(out, fill.data(), fill.size()) > 0) {}
        const auto start = std::chrono::steady_clock::now();
        std::string read;
        const host::TerminalAnswers a = host::ask_terminal(pty.slave, out, 200ms, 600ms, read);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
        EXPECT_FALSE(a.answered);
        ::close(out);
    }
}

} // namespace
