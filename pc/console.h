// The text console: output to the host, line input with editing, and the
// run-time error that ends the program when a console call fails.
#pragma once

#include "pc/keyboard.h"
#include "pc/source_site.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

// Where console text goes. Implemented by the host (standard output) and by tests.
class ConsoleOutput {
public:
    virtual ~ConsoleOutput() = default;
    // False when the text could not be written.
    virtual bool write(std::string_view text) = 0;
    // Text mode set: clear the screen and home the cursor (where there is a screen).
    virtual bool clear_screen() = 0;
};

inline constexpr int RUNTIME_ERROR_READ = 100;
inline constexpr int RUNTIME_ERROR_WRITE = 101;
inline constexpr int EXIT_BREAK = 255;
inline constexpr std::size_t LINE_INPUT_MAX = 126;

// Run-time error address of a call site: stable from run to run and build to
// build, derived from the source file's name and the line.
struct CodeAddress {
    std::uint16_t segment;
    std::uint16_t offset;
};
CodeAddress code_address(const SourceSite& at);
std::string runtime_error_message(int number, const SourceSite& at);

// Ctrl+Break: set from a signal handler, acted on at the next key read or
// console write. A typed break (Ctrl+C, Ctrl+Break) is echoed as "^C" and a
// line end where keys are echoed, as DOS does, so that whatever comes next
// starts on a line of its own; one sent by the system (SIGTERM) is not.
void request_break() noexcept;
void request_typed_break() noexcept;
bool break_requested() noexcept;
void clear_break() noexcept;

class Console {
public:
    Console(ConsoleOutput& out, Keyboard& keyboard) : out_(out), keyboard_(keyboard) {}

    // Typed characters are echoed only when the keys come from a terminal.
    void set_echo(bool echo) { echo_ = echo; }

    void write(std::string_view text, const SourceSite& at);
    std::string read_line(const SourceSite& at);
    std::uint8_t read_key(const SourceSite& at);
    bool clear_screen();
    ConsoleOutput& output() { return out_; }

    [[noreturn]] void fail(int number, const SourceSite& at);

private:
    void check_break();
    [[noreturn]] void end_with_break(bool typed);
    // The next key byte, with the break acted on; nothing at the end of input.
    std::optional<std::uint8_t> next_key_byte();
    void echo(std::string_view text, const SourceSite& at);

    ConsoleOutput& out_;
    Keyboard& keyboard_;
    bool echo_ = false;
};

} // namespace pc
