// The host's keys typed in the terminal display: they are not the PC's, so
// they do not end the demo; any other key still does.
#include "e2e/pty_run.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Clock = e2e::PtyRun::Clock;

TEST(TerminalHostKeys, HostKeysLeaveTheDemoRunningAnyOtherKeyEndsIt) {
    test::TempDir dir; // for the captures
    e2e::PtyRun run({"--display=terminal", "--terminal-graphics=blocks", "--seed=1",
                     "--capture-dir=" + dir.path().string()},
                    100, 40);
    ASSERT_TRUE(run.drain_until("Enter step rate", 20s));
    run.type("\r\r\r\r\r\r2\r");
    ASSERT_TRUE(run.drain_until("\x1b[?1049h", 20s));
    // Ctrl+F5, Ctrl+Shift+F5, Ctrl+Alt+F5 twice (xterm's form and Alt sent as
    // ESC), Alt+Enter, rxvt's Ctrl+F5.
    for (const char* key :
         {"\x1b[15;5~", "\x1b[15;6~", "\x1b[15;7~", "\x1b\x1b[15;5~", "\x1b\r", "\x1b[15^"}) {
        SCOPED_TRACE(std::string(key + 1));
        run.press(key);
        run.drain(300ms);
        EXPECT_FALSE(run.wait(0ms)) << "a host key ended the demo";
    }
    // F5 alone is the PC's key, and ends the demo as any key does.
    run.press("\x1b[15~");
    const auto code = run.wait(20s, true);
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 0);
}

} // namespace
