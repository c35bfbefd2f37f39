// The window's host keys reach the handler the window is given and never
// the program's keyboard; every other key still does. The window back-end
// runs in this process on an Xvfb of its own, its keys typed by xdotool.
#include "e2e/process_fixture.h"
#include "e2e/xvfb_fixture.h"
#include "host/window/window_backend.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// The system libraries behind the window keep some memory to the end of the
// process (see window_lsan_suppressions.txt, for the program run as a child).
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\nleak:libGLX_mesa.so\nleak:_Xutf8TextListToTextProperty\n";
}
extern "C" const char* __lsan_default_options() {
    return "fast_unwind_on_malloc=0";
}

namespace {

using namespace std::chrono_literals;

std::string first_line(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);
    return line;
}

// Polls `done` for up to five seconds.
template <typename Done> bool eventually(Done done) {
    for (int i = 0; i < 250; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(20ms);
    }
    return done();
}

TEST(WindowHostKeys, ReachTheHandlerAndNeverTheProgramWhileOtherKeysDo) {
    e2e::Xvfb server;
    if (!server.running()) GTEST_SKIP() << "no Xvfb to run the window on";
    const e2e::DisplayFor display(server.name());

    std::mutex mutex;
    std::vector<host::HostKey> handled;
    host::WindowConfig config;
    config.host_keys = [&](host::HostKey k) {
        std::lock_guard lock(mutex);
        handled.push_back(k);
    };
    host::WindowBackendResult made = host::make_window_backend(config);
    ASSERT_TRUE(made.backend) << made.error;
    host::Backend& backend = *made.backend;
    pc::ModeInfo mode;
    mode.mode = 0x12;
    mode.graphics = true;
    mode.width = 640;
    mode.height = 480;
    backend.display().mode_changed(mode);

    const std::string id = first_line(
        e2e::run({"timeout", "30", "xdotool", "search", "--sync", "--name", "^vgapan "}, "", 40s)
            .out);
    ASSERT_FALSE(id.empty());
    auto handled_count = [&] {
        std::lock_guard lock(mutex);
        return handled.size();
    };
    std::deque<pc::Keystroke> keys;
    auto type = [&](const char* combination) {
        e2e::run({"xdotool", "windowfocus", "--sync", id, "key", combination}, "");
    };

    // (Ctrl+Alt+F5 cannot be typed here: the X server keeps Ctrl+Alt+F1 to
    // F12 for switching virtual terminals and never passes them on. That is
    // why the window's recording key is Ctrl+Shift+F5.)
    type("ctrl+F5");
    type("ctrl+shift+F5");
    EXPECT_TRUE(eventually([&] { return handled_count() == 2; }));
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(handled, (std::vector<host::HostKey>{host::HostKey::SaveScreenshot,
                                                       host::HostKey::ToggleRecording}));
    }
    // Alt+Enter the window keeps for itself.
    type("alt+Return");
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(handled_count(), 2u);

    // None of them reached the program; a plain key does.
    type("x");
    EXPECT_TRUE(eventually([&] {
        backend.keys()->poll(keys, 16);
        return !keys.empty();
    }));
    backend.keys()->poll(keys, 16);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys.front().ascii, 'x');

    backend.display().mode_changed(pc::ModeInfo{});
}

} // namespace
