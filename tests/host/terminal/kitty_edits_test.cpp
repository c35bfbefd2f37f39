// Which terminals get kitty images edited in place: those known to carry
// the edits out, by the name and version they answer XTVERSION with.
#include "host/terminal/kitty_edits.h"

#include <gtest/gtest.h>

namespace {

using host::KittyEdits;

TEST(KittyEdits, OnlyTerminalsThatCarryThemOutGetEdits) {
    const struct {
        const char* terminal;
        KittyEdits edits;
    } table[] = {
        {"kitty(0.26.5)", KittyEdits::RootFrame},
        {"kitty(0.21.2)", KittyEdits::RootFrame},
        // Ghostty carries them out from 1.4.0, not in a build before it.
        {"ghostty 1.3.1", KittyEdits::None},
        {"ghostty 1.4.0-main+a1b2c3d", KittyEdits::None},
        {"ghostty 1.4.0", KittyEdits::RootFrame},
        {"ghostty 1.4.1-main+a1b2c3d", KittyEdits::RootFrame},
        {"ghostty 1.10.0", KittyEdits::RootFrame},
        {"ghostty 2.0.0", KittyEdits::RootFrame},
        {"ghostty", KittyEdits::None},
        {"ghostty tip", KittyEdits::None},
        {"WezTerm 20240203-110809-5046fc22", KittyEdits::None},
        {"XTerm(379)", KittyEdits::None},
        {"tmux 3.3a", KittyEdits::None},
        {"kittyish(1.0)", KittyEdits::None},
        // No answer.
        {"", KittyEdits::None},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.terminal);
        EXPECT_EQ(host::kitty_edits_for(row.terminal), row.edits);
    }
}

} // namespace
