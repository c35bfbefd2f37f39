// The port log's lines: what --trace-io writes and the page's port log groups.
#include "pc/io_trace.h"

#include <gtest/gtest.h>

namespace {

using pc::Access;

TEST(PortLogLines, PortsOnlyWordsAsTheirTwoBytes) {
    const std::vector<pc::TraceEntry> entries = {
        {Access::PortIn, 0x3DA, 0x09},         {Access::MemWrite, 0x1234, 0xFF},
        {Access::PortOutWord, 0x3D4, 0x120C},  {Access::PortOut, 0x3C0, 0x33},
        {Access::Interrupt, 0x10, 0x000D},     {Access::Disable, 0, 0},
        {Access::PortOutWord, 0xFFFF, 0xAB01},
    };
    EXPECT_EQ(pc::port_log_lines(18446744073709551615u, entries),
              "18446744073709551615 3DAh in 09h\n"
              "18446744073709551615 3D4h out 0Ch\n"
              "18446744073709551615 3D5h out 12h\n"
              "18446744073709551615 3C0h out 33h\n"
              // The port after FFFFh wraps to 0.
              "18446744073709551615 FFFFh out 01h\n"
              "18446744073709551615 000h out ABh\n");
    EXPECT_EQ(pc::port_log_lines(7, {}), "");
}

} // namespace
