/*
 * Checks the choice of a display from the requested kind and from two facts about the host, a
 * display server and a terminal. An explicit kind passes through resolve_display unchanged, while
 * Auto ends as None when the host has neither. make_backend then gives a back-end or an error
 * text.
 */
#include "host/display_factory.h"

#include <gtest/gtest.h>

namespace {

using host::DisplayKind;

TEST(DisplayFactory, NoneIsAlwaysThereWithAVirtualClock) {
    const auto choice = host::make_backend(DisplayKind::None, {true, true});
    ASSERT_TRUE(choice.backend) << choice.error;
    EXPECT_EQ(choice.backend->kind(), DisplayKind::None);
    EXPECT_EQ(choice.backend->default_clock(), host::ClockKind::Virtual);
    EXPECT_EQ(choice.backend->keys(), nullptr); // standard input is the only keyboard
}

TEST(DisplayFactory, AutoWithNeitherADisplayServerNorATerminalIsNone) {
    EXPECT_EQ(host::resolve_display(DisplayKind::Auto, {false, false}), DisplayKind::None);
    const auto choice = host::make_backend(DisplayKind::Auto, {false, false});
    ASSERT_TRUE(choice.backend);
    EXPECT_EQ(choice.backend->kind(), DisplayKind::None);
}

TEST(DisplayFactory, AnExplicitChoiceIsTakenAsItIsOrRefusedWithAReason) {
    for (const DisplayKind kind : {DisplayKind::Window, DisplayKind::Terminal, DisplayKind::None}) {
        EXPECT_EQ(host::resolve_display(kind, {false, false}), kind);
        // Only kinds this build lacks go on to make_backend, so a build with all three checks just
        // the line above.
        if (host::backend_available(kind)) continue; // building it may need a display
        const auto choice = host::make_backend(kind, {false, false});
        EXPECT_FALSE(choice.backend);
        // The reason has to repeat the option as the user would type it, with the name of the
        // refused kind.
        EXPECT_NE(choice.error.find(std::string("--display=") + host::display_name(kind)),
                  std::string::npos)
            << choice.error;
    }
}

} // namespace
