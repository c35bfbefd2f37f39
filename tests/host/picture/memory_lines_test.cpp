#include "host/picture/memory_lines.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using host::LineChange;
using host::Size;

TEST(MemoryLines, TellsWhichBytesOfWhichLinesChanged) {
    auto memory = std::make_unique<pc::VideoMemory>();
    host::MemoryLines lines;
    const Size screen{80, 6}; // ten bytes a line
    // The first look, and a look with another layout, see every line.
    EXPECT_EQ(lines.update(*memory, 10, screen, false).size(), 6u);
    EXPECT_TRUE(lines.update(*memory, 10, screen, false).empty());
    memory->set_plane(2, 10 * 3 + 4, 0x80); // line 3, byte 4
    memory->set_plane(0, 10 * 3 + 7, 0x01); // and byte 7
    memory->set_plane(1, 10 * 5 + 9, 0x01); // line 5, its last byte
    EXPECT_EQ(lines.update(*memory, 10, screen, false),
              (std::vector<LineChange>{{3, 4, 8}, {5, 9, 10}}));
    EXPECT_EQ(lines.line(3)[4], memory->cells[34]);
    EXPECT_TRUE(lines.update(*memory, 10, screen, false).empty());
    EXPECT_EQ(lines.update(*memory, 10, screen, true).size(), 6u);
    EXPECT_EQ(lines.update(*memory, 12, screen, false).size(), 6u);
}

TEST(MemoryLines, ALinePastTheEndOfThePlaneGoesOnAtItsStart) {
    auto memory = std::make_unique<pc::VideoMemory>();
    host::MemoryLines lines;
    // 120 bytes a line: line 546 starts 16 bytes before the end.
    const Size screen{960, 547};
    lines.update(*memory, 120, screen, false);
    memory->set_plane(3, 5, 0xFF); // byte 21 of line 546
    EXPECT_EQ(lines.update(*memory, 120, screen, false),
              (std::vector<LineChange>{{0, 5, 6}, {546, 21, 22}}));
    EXPECT_EQ(lines.line(546)[21], memory->cells[5]);
}

} // namespace
