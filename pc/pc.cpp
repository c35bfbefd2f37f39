// The free functions of pc/pc.h, forwarding to the bound machine, and the
// machine's side of the program's port, memory and interrupt-flag accesses.
// Both are here, in one translation unit, so that each access the program
// makes costs it one call: the drawing routines make some fifteen thousand
// of them in every frame of the demo.
#include "pc/pc.h"

#include "pc/conversion.h"
#include "pc/machine.h"
#include "pc/program_exit.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace pc {

namespace {

Machine* bound_machine = nullptr;

constexpr std::uint16_t VGA_FIRST_PORT = 0x3B0;
constexpr std::uint16_t VGA_LAST_PORT = 0x3DF;
constexpr std::uint16_t GC_INDEX = 0x3CE;
constexpr std::uint16_t GC_DATA = 0x3CF;

bool is_vga_port(std::uint16_t port) {
    return port >= VGA_FIRST_PORT && port <= VGA_LAST_PORT;
}

// The accesses themselves, shared by the machine's members (which the tests
// and the host call) and the program's free functions, inlined into both.
[[gnu::always_inline]] inline std::uint8_t port_in(Machine& m, std::uint16_t port) {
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
    m.trace().record(Access::PortOutWord, port, value);
    const auto high_port = static_cast<std::uint16_t>(port + 1);
    if (is_vga_port(port)) m.vga().write_port(port, static_cast<std::uint8_t>(value & 0xFF));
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
    if (segment != VIDEO_SEGMENT) return;
    m.trace().record(Access::MemWrite, offset, value);
    m.vga().write_memory(offset, value);
}

// The general way of each access, out of line, so that the short ways of
// the free functions below need no registers saved.
[[gnu::noinline]] void out_word_general(Machine& m, std::uint16_t port, std::uint16_t value) {
    port_out_word(m, port, value);
}
[[gnu::noinline]] std::uint8_t peek_general(Machine& m, std::uint16_t segment,
                                            std::uint16_t offset) {
    return memory_peek(m, segment, offset);
}
[[gnu::noinline]] void poke_general(Machine& m, std::uint16_t segment, std::uint16_t offset,
                                    std::uint8_t value) {
    memory_poke(m, segment, offset, value);
}

} // namespace

Machine::~Machine() {
    if (bound_machine == this) bound_machine = nullptr;
}

void Machine::bind() {
    bound_machine = this;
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
void outportb(std::uint16_t port, std::uint8_t value) {
    port_out(Machine::bound(), port, value);
}
void outport(std::uint16_t port, std::uint16_t value) {
    Machine& m = Machine::bound();
    // Index and data of a graphics controller register in one OUT, while
    // nothing is traced: how the drawing routines set their registers.
    if (port == GC_INDEX && !m.trace().enabled) [[likely]] {
        m.vga().write_port(GC_INDEX, static_cast<std::uint8_t>(value & 0xFF));
        m.vga().write_port(GC_DATA, static_cast<std::uint8_t>(value >> 8));
        return;
    }
    out_word_general(m, port, value);
}

std::uint8_t peekb(std::uint16_t segment, std::uint16_t offset) {
    Machine& m = Machine::bound();
    if (segment == VIDEO_SEGMENT && !m.trace().enabled) [[likely]]
        return m.vga().read_memory(offset);
    return peek_general(m, segment, offset);
}
void pokeb(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
    Machine& m = Machine::bound();
    if (segment == VIDEO_SEGMENT && !m.trace().enabled) [[likely]] {
        m.vga().write_memory(offset, value);
        return;
    }
    poke_general(m, segment, offset, value);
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
bool key_pressed() {
    return Machine::bound().keyboard().key_waiting();
}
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

void halt(int exit_code) {
    throw ProgramExit{exit_code};
}

} // namespace pc
