/*
 * Checks how a requested display kind and the facts about the host become a back-end. The braces
 * hold two of these facts: whether there is a display server, then whether there is a terminal.
 * resolve_display settles what Auto means, and make_backend returns either a back-end, perhaps
 * with a notice, or an error. Some results depend on whether the build has the window, so one test
 * skips itself where it does.
 */
#include "host/backend_factory.h"

#include "host/terminal/terminal_display.h"

#include <gtest/gtest.h>

namespace {

using host::DisplayKind;

TEST(BackendFactory, NoneIsAlwaysThereWithAVirtualClock) {
    // Both a display server and a terminal are there, and neither may displace the explicit None.
    const auto choice = host::make_backend(DisplayKind::None, {true, true});
    ASSERT_TRUE(choice.backend) << choice.error;
    EXPECT_EQ(choice.backend->kind(), DisplayKind::None);
    EXPECT_EQ(choice.backend->default_clock(), host::ClockKind::Virtual);
    EXPECT_EQ(choice.backend->keys(), nullptr); // standard input is the only keyboard
}

TEST(BackendFactory, AutoWithNeitherADisplayServerNorATerminalIsNone) {
    EXPECT_EQ(host::resolve_display(DisplayKind::Auto, {false, false}), DisplayKind::None);
    // Goes through make_backend as well, to show that building a back-end settles Auto in the same
    // way as resolve_display.
    const auto choice = host::make_backend(DisplayKind::Auto, {false, false});
    ASSERT_TRUE(choice.backend);
    EXPECT_EQ(choice.backend->kind(), DisplayKind::None);
}

TEST(BackendFactory, TheBuildSaysWhetherItHasTheWindow) {
    EXPECT_TRUE(host::backend_available(DisplayKind::None));
    EXPECT_TRUE(host::backend_available(DisplayKind::Terminal));
    // The macro is a number, and != 0 makes it a bool to compare with. Auto, below, counts as
    // unavailable in any build, since it has to be resolved to another kind first.
    EXPECT_EQ(host::backend_available(DisplayKind::Window), VGAPAN_HAVE_WINDOW != 0);
    EXPECT_FALSE(host::backend_available(DisplayKind::Auto));
    // An explicit choice is taken as it is, whatever the host.
    for (const DisplayKind kind : {DisplayKind::Window, DisplayKind::Terminal, DisplayKind::None})
        EXPECT_EQ(host::resolve_display(kind, {false, false}), kind);
}

TEST(BackendFactory, WithoutTheWindowAutoFallsBackAndAnExplicitWindowIsRefused) {
    // GTEST_SKIP returns from the test, so the lines below run only in a build without the window.
    if (host::backend_available(DisplayKind::Window))
        GTEST_SKIP() << "this build has the window; its refusal is tested in a build without it";
    EXPECT_EQ(host::resolve_display(DisplayKind::Auto, {true, false}), DisplayKind::None);
    const auto fallback = host::make_backend(DisplayKind::Auto, {true, false});
    ASSERT_TRUE(fallback.backend);
    EXPECT_EQ(fallback.backend->kind(), DisplayKind::None);
    // A fallback is a success: the back-end is there, and the lost window is reported in notice,
    // not in error.
    EXPECT_NE(fallback.notice.find("no window display"), std::string::npos) << fallback.notice;
    // A terminal is present, yet an explicit window is not swapped for it; the caller gets no
    // back-end and a reason.
    const auto refused = host::make_backend(DisplayKind::Window, {true, true});
    EXPECT_FALSE(refused.backend);
    EXPECT_NE(refused.error.find("--display=window is not available"), std::string::npos)
        << refused.error;
}

TEST(TerminalOptions, TheTerminalBackEndTakesTheForcedColours) {
    host::Options options;
    options.colours = host::ColourDepth::Ansi16;
    const host::BackendChoice choice =
        host::make_chosen_backend(host::DisplayKind::Terminal, options);
    ASSERT_TRUE(choice.backend) << choice.error;
    EXPECT_EQ(choice.backend->kind(), host::DisplayKind::Terminal);
    EXPECT_EQ(choice.backend->default_clock(), host::ClockKind::Real);
    // The depth is reached only through TerminalBackend, hence the cast. The pointer does not own
    // the back-end, so choice has to outlive it.
    auto* terminal = dynamic_cast<host::TerminalBackend*>(choice.backend.get());
    ASSERT_NE(terminal, nullptr);
    EXPECT_EQ(terminal->terminal_display().depth(), host::ColourDepth::Ansi16);
    // Without a display server and with a terminal for output, auto is the terminal.
    EXPECT_EQ(host::resolve_display(host::DisplayKind::Auto, {false, true}),
              host::DisplayKind::Terminal);
}

} // namespace
