// The free functions of pc/pc.h, forwarding to the bound machine.
#include "pc/pc.h"

#include "pc/conversion.h"
#include "pc/machine.h"
#include "pc/program_exit.h"

#include <string>

namespace pc {

std::uint8_t inportb(std::uint16_t port) {
    return Machine::bound().in(port);
}
void outportb(std::uint16_t port, std::uint8_t value) {
    Machine::bound().out(port, value);
}
void outport(std::uint16_t port, std::uint16_t value) {
    Machine::bound().out_word(port, value);
}

std::uint8_t peekb(std::uint16_t segment, std::uint16_t offset) {
    return Machine::bound().peek(segment, offset);
}
void pokeb(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
    Machine::bound().poke(segment, offset, value);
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
