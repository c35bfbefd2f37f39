// The free functions of pc/pc.h, forwarding to the bound machine, the general
// way of the accesses that pc/pc.h does not complete inline, and the
// machine's side of the program's port, memory and interrupt-flag accesses.
#include "pc/pc.h"

#include "pc/conversion.h"
#include "pc/machine.h"
#include "pc/program_exit.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace pc {

namespace {

// Not owned. It is null until the first bind() and again once the bound machine is destroyed.
Machine* bound_machine = nullptr;

constexpr std::uint16_t VGA_FIRST_PORT = 0x3B0;
constexpr std::uint16_t VGA_LAST_PORT = 0x3DF;

// Both ends belong to the range: 3B0h and 3DFh reach the adapter, 3AFh and 3E0h do not.
bool is_vga_port(std::uint16_t port) {
    return port >= VGA_FIRST_PORT && port <= VGA_LAST_PORT;
}

// The accesses themselves, shared by the machine's members (which the tests
// and the host call) and the general way of the program's free functions.
[[gnu::always_inline]] inline std::uint8_t port_in(Machine& m, std::uint16_t port) {
    // A port outside the VGA range reads as FFh, and that read is still traced. The read comes
    // before the record because the entry holds the value it returned.
    const std::uint8_t value = is_vga_port(port) ? m.vga().read_port(port) : 0xFF;
    m.trace().record(Access::PortIn, port, value);
    return value;
}

[[gnu::always_inline]] inline void port_out(Machine& m, std::uint16_t port, std::uint8_t value) {
    m.trace().record(Access::PortOut, port, value);
    if (is_vga_port(port)) m.vga().write_port(port, value);
}

[[gnu::always_inline]] inline void port_out_word(Machine& m, std::uint16_t port,
                                                 std::uint16_t value) {
    // One word OUT leaves one trace entry, though it reaches the adapter as up to two byte writes.
    m.trace().record(Access::PortOutWord, port, value);
    const auto high_port = static_cast<std::uint16_t>(port + 1);
    // The low byte must go first, since an index and data register pair takes the index before the
    // data. Writing 0508h to 3CEh selects register 8, then stores 05h in it through 3CFh.
    if (is_vga_port(port)) m.vga().write_port(port, static_cast<std::uint8_t>(value & 0xFF));
    // Each half is checked on its own port, so a word to 3AFh delivers just its high byte, at
    // 3B0h, and a word to 3DFh just its low byte.
    if (is_vga_port(high_port))
        m.vga().write_port(high_port, static_cast<std::uint8_t>(value >> 8));
}

[[gnu::always_inline]] inline std::uint8_t memory_peek(Machine& m, std::uint16_t segment,
                                                       std::uint16_t offset) {
    if (segment != VIDEO_SEGMENT) return 0xFF; // only the graphics window is decoded
    const std::uint8_t value = m.vga().read_memory(offset);
    m.trace().record(Access::MemRead, offset, value);
    return value;
}

[[gnu::always_inline]] inline void memory_poke(Machine& m, std::uint16_t segment,
                                               std::uint16_t offset, std::uint8_t value) {
    // Returning before the record keeps writes to other segments out of the trace, as with reads.
    if (segment != VIDEO_SEGMENT) return;
    m.trace().record(Access::MemWrite, offset, value);
    m.vga().write_memory(offset, value);
}

} // namespace

// Destroying a machine that is not the bound one leaves the current binding alone.
Machine::~Machine() {
    // The VGA core leaves the inline way itself, as it goes.
    if (bound_machine == this) bound_machine = nullptr;
}

void Machine::bind() {
    // Replaces any earlier binding. Both pointers must move together: inline accesses go to the
    // bound core and the rest through bound_machine, so changing one alone would split the program
    // between two machines.
    bound_machine = this;
    vga_.core().bind();
}

Machine& Machine::bound() {
    if (bound_machine == nullptr) [[unlikely]] {
        std::fputs("vgapan: internal error: no machine is bound\n", stderr);
        std::abort();
    }
    return *bound_machine;
}

std::uint8_t Machine::in(std::uint16_t port) {
    return port_in(*this, port);
}
void Machine::out(std::uint16_t port, std::uint8_t value) {
    port_out(*this, port, value);
}
void Machine::out_word(std::uint16_t port, std::uint16_t value) {
    port_out_word(*this, port, value);
}
std::uint8_t Machine::peek(std::uint16_t segment, std::uint16_t offset) {
    return memory_peek(*this, segment, offset);
}
void Machine::poke(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
    memory_poke(*this, segment, offset, value);
}

void Machine::cli() {
    trace_.record(Access::Disable, 0, 0);
    interrupts_enabled_ = false;
}

void Machine::sti() {
    trace_.record(Access::Enable, 0, 0);
    interrupts_enabled_ = true;
}

std::uint8_t inportb(std::uint16_t port) {
    return port_in(Machine::bound(), port);
}
// Reached when no core is open to inline access, for ports that outportb does not handle itself,
// and for sequencer data writes that change the timing.
void access::general_out(std::uint16_t port, std::uint8_t value) {
    port_out(Machine::bound(), port, value);
}
void access::general_out_word(std::uint16_t port, std::uint16_t value) {
    port_out_word(Machine::bound(), port, value);
}
std::uint8_t access::general_peek(std::uint16_t segment, std::uint16_t offset) {
    return memory_peek(Machine::bound(), segment, offset);
}
void access::general_poke(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
    memory_poke(Machine::bound(), segment, offset, value);
}

void disable() {
    Machine::bound().cli();
}
void enable() {
    Machine::bound().sti();
}
void int86(std::uint8_t number, Registers& regs, CallSite at) {
    Machine::bound().interrupt(number, regs, at);
}

void write_string(std::string_view text, CallSite at) {
    Machine::bound().console().write(text, at);
}
void write_integer(std::int32_t value, CallSite at) {
    Machine::bound().console().write(std::to_string(value), at);
}
// The view points at the parameter itself, so it is valid only until this call returns.
void write_char(char c, CallSite at) {
    Machine::bound().console().write(std::string_view(&c, 1), at);
}
void write_line_end(CallSite at) {
    Machine::bound().console().write("\n", at);
}
std::string read_line(CallSite at) {
    return Machine::bound().console().read_line(at);
}

std::uint8_t read_key(CallSite at) {
    return Machine::bound().console().read_key(at);
}
// True does not promise a key: a pending break or the end of all input also answers true. Each
// false adds to the count of negative key tests.
bool key_pressed() {
    return Machine::bound().keyboard().key_waiting();
}
// Only the ASCII letters a to z change; any other character comes back as it was.
char upcase(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

void randomize() {
    Machine::bound().randomize();
}
std::uint16_t random(std::uint16_t n) {
    return Machine::bound().generator().random(n);
}

std::int32_t str_to_int(std::string_view text, std::int16_t& code) {
    const Conversion c = convert_integer(text);
    code = c.code;
    return c.value;
}

// Leaves by exception, so the stack unwinds and destructors run on the way to the handler. A
// catch-all in between would stop the exit.
void halt(int exit_code) {
    throw ProgramExit{exit_code};
}

} // namespace pc
