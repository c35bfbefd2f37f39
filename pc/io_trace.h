// A record of every access the program makes to the PC, in order, so that
// tests can check exact register and memory sequences.
#pragma once

#include "pc/vga_core.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pc {

enum class Access : std::uint8_t {
    PortIn,      // inportb: port, value read
    PortOut,     // outportb: port, byte written
    PortOutWord, // outport: port, word written
    MemRead,     // peekb at A000h: offset, value read
    MemWrite,    // pokeb at A000h: offset, byte written
    Disable,     // CLI
    Enable,      // STI
    Interrupt,   // int86: interrupt number in `address`, AX in `value`
};

struct TraceEntry {
    Access access;
    std::uint16_t address; // port, offset or interrupt number
    std::uint16_t value;
    bool operator==(const TraceEntry&) const = default;
};

// The trace's on/off switch. Its state is kept in the VGA core, whose inline
// accesses (pc/pc.h) must take the recorded way while the trace is on.
class TraceSwitch {
public:
    explicit TraceSwitch(VgaCore& core) : core_(core) {}
    TraceSwitch(const TraceSwitch&) = delete;
    TraceSwitch& operator=(const TraceSwitch&) = delete;
    TraceSwitch& operator=(bool on) {
        core_.set_tracing(on);
        return *this;
    }
    explicit operator bool() const { return core_.tracing(); }

private:
    VgaCore& core_;
};

class IoTrace {
public:
    explicit IoTrace(VgaCore& core) : enabled(core) {}
    IoTrace(const IoTrace&) = delete;
    IoTrace& operator=(const IoTrace&) = delete;

    TraceSwitch enabled;
    std::vector<TraceEntry> entries;

    void record(Access access, std::uint16_t address, std::uint16_t value) {
        if (enabled) [[unlikely]]
            append(access, address, value);
    }
    void clear() { entries.clear(); }

private:
    // Out of line, so that every access of the machine stays small while
    // tracing is off, as it is outside the tests.
    [[gnu::noinline]] void append(Access access, std::uint16_t address, std::uint16_t value) {
        entries.push_back({access, address, value});
    }
};

// The port accesses among `entries` as lines of the port log, each
// "<frame> <port>h in|out <byte>h" in hex, the frame in decimal: a word
// written is its two bytes, to the port and the next one, as the card takes
// them. Memory accesses, interrupts and CLI/STI are left out.
std::string port_log_lines(std::uint64_t frame, const std::vector<TraceEntry>& entries);

} // namespace pc
