#include "pc/io_trace.h"

#include <cstdio>

namespace pc {
namespace {

void line(std::string& out, std::uint64_t frame, unsigned port, const char* direction,
          unsigned value) {
    char text[64];
    const int n = std::snprintf(text, sizeof text, "%llu %03Xh %s %02Xh\n",
                                static_cast<unsigned long long>(frame), port, direction, value);
    out.append(text, static_cast<std::size_t>(n));
}

} // namespace

std::string port_log_lines(std::uint64_t frame, const std::vector<TraceEntry>& entries) {
    std::string out;
    for (const TraceEntry& e : entries) {
        switch (e.access) {
        case Access::PortIn:
            line(out, frame, e.address, "in", e.value & 0xFFu);
            break;
        case Access::PortOut:
            line(out, frame, e.address, "out", e.value & 0xFFu);
            break;
        case Access::PortOutWord:
            line(out, frame, e.address, "out", e.value & 0xFFu);
            line(out, frame, (e.address + 1u) & 0xFFFFu, "out", (e.value >> 8) & 0xFFu);
            break;
        default:
            break;
        }
    }
    return out;
}

} // namespace pc
