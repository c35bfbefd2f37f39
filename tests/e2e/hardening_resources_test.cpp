// The program against what its surroundings run short of or leave out:
// endless and huge input with memory that stays flat, a small stack, and
// standard descriptors closed at the start with every display.
#include "e2e/process_fixture.h"
#include "e2e/pty_fixture.h"
#include "e2e/xvfb_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The peak resident memory an endless or huge input may take. The program
// itself needs about ten megabytes; before the keyboard's buffer was bounded,
// endless input took a gigabyte in three seconds.
constexpr long PEAK_MEMORY_BOUND_KIB = 64 * 1024;
// Under AddressSanitizer freed memory is held in quarantine (up to 256 MB)
// and every key costs ten times as much: the runs are shorter there and the
// peak is reported, not compared. The optimised build checks the bound.
#ifdef VGAPAN_SANITIZE
constexpr bool MEMORY_MEASURED = false;
constexpr int PASTE_MB = 10;
#else
constexpr bool MEMORY_MEASURED = true;
constexpr int PASTE_MB = 100;
#endif

std::string quoted(const std::string& s) {
    std::string q = "'";
    for (const char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// --- Endless and huge input -------------------------------------------------------

// NUL pairs are keys without a character code, which a line read drops: from
// /dev/zero the first prompt reads for ever. Memory must not grow meanwhile,
// and the break must still end it.
TEST(HardeningResources, EndlessInputKeepsMemoryFlatAndTheBreakEndsIt) {
    e2e::Child child({"sh", "-c", "exec " + quoted(VGAPAN_BINARY) + " --display=none </dev/zero"});
    ASSERT_TRUE(child.wait_for_output("Enter step rate", 20s));
    std::this_thread::sleep_for(3s);
    child.send_signal(SIGTERM);
    const auto done = child.finish(20s);
    ASSERT_FALSE(done.timed_out);
    EXPECT_EQ(done.exit_code, 255) << done.err;
    if (MEMORY_MEASURED) {
        EXPECT_LT(done.max_rss_kib, PEAK_MEMORY_BOUND_KIB);
    }
    std::cout << "peak memory on /dev/zero: " << done.max_rss_kib << " KiB\n";
}

// 100 MB (10 under the sanitizers) pasted into a terminal at one prompt, as fast as the terminal
// takes it: every byte is read (the answer then holds its first 126 characters), and memory stays
// flat.
TEST(HardeningResources, AHugePasteIntoATerminalKeepsMemoryFlat) {
    e2e::PtyChild child({VGAPAN_BINARY, "--display=none", "--frames=1"},
                        {.controlling = true, .output_on_terminal = false});
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.wait_for_raw_mode(20s));
    const std::string block(1 << 20, '7');
    for (int i = 0; i < PASTE_MB; ++i) ASSERT_TRUE(child.type(block, 60s)) << "stalled after " << i;
    // The rest of the dialogue: the pasted answer is out of range, so the
    // default step rate stands, and the run ends after its one frame.
    ASSERT_TRUE(child.type("\r\r\r\r\r\r1\r", 20s));
    const auto done = child.finish(60s);
    ASSERT_FALSE(done.timed_out);
    EXPECT_EQ(done.exit_code, 0) << done.err;
    if (MEMORY_MEASURED) {
        EXPECT_LT(done.max_rss_kib, PEAK_MEMORY_BOUND_KIB);
    }
    std::cout << "peak memory on a " << PASTE_MB << " MB paste: " << done.max_rss_kib << " KiB\n";
}

// --- A small stack ----------------------------------------------------------------

TEST(HardeningResources, ASmallStackLimitRunsTheDemo) {
    const auto run =
        e2e::run({"sh", "-c",
                  "ulimit -s 256 && exec " + quoted(VGAPAN_BINARY) + " --display=none --frames=30"},
                 e2e::defaults_with_mode("3"));
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.out.find("Which mode"), std::string::npos);
}

// --- Standard descriptors closed at the start ----------------------------------------

// Standard input closed: the first key read is runtime error 100, whatever the
// display, and never a wait on a descriptor the program opened itself.
TEST(HardeningResources, ClosedStandardInputIsRuntimeError100WithEveryDisplay) {
    const std::string vgapan = quoted(VGAPAN_BINARY);
    // Headless.
    auto run = e2e::run({"sh", "-c", "exec " + vgapan + " --display=none 0<&-"}, "", 20s);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_code, 100) << run.err;

    // The terminal display, its output on a terminal.
    {
        e2e::PtyChild child({"/bin/sh", "-c", "exec " + vgapan + " --display=terminal 0<&-"});
        ASSERT_TRUE(child.started());
        const auto done = child.finish(20s);
        EXPECT_FALSE(done.timed_out);
        EXPECT_EQ(done.exit_code, 100) << done.err;
        EXPECT_NE(done.out.find("Runtime error 100 at "), std::string::npos) << done.out;
    }

    // The window, on an X server of its own (it opens an event descriptor at
    // once, which took number 0 when that was free). The fixture's server
    // rather than xvfb-run's, whose guess at a free display and clean-up
    // race with the other tests' servers.
    if (e2e::run_vgapan({"--version"}, "").out.find("window yes") == std::string::npos)
        GTEST_SKIP() << "no window display in this build";
    const e2e::Xvfb server;
    ASSERT_TRUE(server.running());
    // The display server's libraries keep what they allocated: under the
    // sanitizers, the window's suppressions apply.
    const std::string lsan =
        "LSAN_OPTIONS=suppressions=" +
        quoted(std::string(VGAPAN_SOURCE_DIR) + "/tests/e2e/window_lsan_suppressions.txt");
    run = e2e::run(
        {"sh", "-c",
         "DISPLAY=" + server.name() + " " + lsan + " exec " + vgapan + " --display=window 0<&-"},
        "", 60s);
    EXPECT_FALSE(run.timed_out) << run.err;
    EXPECT_EQ(run.exit_code, 100) << run.err;
    EXPECT_NE(run.out.find("Runtime error 100 at "), std::string::npos) << run.out;
}

} // namespace
