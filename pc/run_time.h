// The program's run-time library apart from its port writes and video-memory
// accesses (those are in pc/pc.h, the header the program includes): free
// functions in the manner of a DOS compiler's run-time library, each
// forwarding to the machine that the host has bound (pc::Machine::bind).
#pragma once

#include "pc/source_site.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

using CallSite = SourceSite;

// --- I/O ports --------------------------------------------------------------
std::uint8_t inportb(std::uint16_t port);

// Only the graphics segment A000h is decoded.
inline constexpr std::uint16_t VIDEO_SEGMENT = 0xA000;

// --- Maskable interrupts (CLI / STI) -----------------------------------------
void disable();
void enable();

// --- Software interrupts ------------------------------------------------------
struct Registers {
    std::uint16_t ax = 0;
    std::uint16_t bx = 0;
    std::uint16_t cx = 0;
    std::uint16_t dx = 0;
};
// INT n. The machine services interrupt 10h function 00h (set video mode,
// mode number in AL); other calls return with the registers unchanged.
// A console failure during the call (the text mode set clears the screen)
// is a run-time error at the caller's line.
void int86(std::uint8_t number, Registers& regs, CallSite at = CallSite::current());

// --- Console ------------------------------------------------------------------
// Every call checks its status: a failed write or read ends the program with
// "Runtime error NNN at SSSS:OOOO." naming the calling line, and a pending
// break (Ctrl+C) ends it with exit code 255.
void write_string(std::string_view text, CallSite at = CallSite::current());
void write_integer(std::int32_t value, CallSite at = CallSite::current());
void write_char(char c, CallSite at = CallSite::current());
void write_line_end(CallSite at = CallSite::current());
// One line of at most 126 characters, edited with Backspace; the line end is
// not part of the result.
std::string read_line(CallSite at = CallSite::current());

// --- Keyboard -----------------------------------------------------------------
// One key without echo. A key without a character code arrives as 0, and the
// next call gives its scan code.
std::uint8_t read_key(CallSite at = CallSite::current());
bool key_pressed();
// Upper-cases the letters a to z only.
char upcase(char c);

// --- Pseudo-random numbers ------------------------------------------------------
// Seeds the generator from the time of day (or from the seed the host fixed).
void randomize();
// A uniform integer in [0, n); 0 when n is 0.
std::uint16_t random(std::uint16_t n);

// --- String to integer --------------------------------------------------------
// Leading blanks, one optional sign, then decimal digits or '$' and hex digits,
// and nothing else. On success `code` is 0; on failure the result is 0 and
// `code` is the 1-based position of the first character that could not be used.
std::int32_t str_to_int(std::string_view text, std::int16_t& code);

// --- Program exit ---------------------------------------------------------------
[[noreturn]] void halt(int exit_code);

} // namespace pc
