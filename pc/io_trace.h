// A record of every access the program makes to the PC, in order, so that
// tests can check exact register and memory sequences.
#pragma once

#include <cstdint>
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

class IoTrace {
public:
    bool enabled = false;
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

} // namespace pc
