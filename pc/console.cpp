#include "pc/console.h"

#include "pc/program_exit.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace pc {

namespace {

constexpr std::uint8_t KEY_BREAK = 3; // Ctrl+C
constexpr std::uint8_t KEY_BACKSPACE = 8;
constexpr std::uint8_t KEY_ENTER = 13;
constexpr std::uint8_t KEY_DELETE = 127;

// Set from a signal handler, so it must be lock-free.
std::atomic<bool> break_flag{false};
std::atomic<bool> break_typed{false};
static_assert(std::atomic<bool>::is_always_lock_free);

bool printable(std::uint8_t c) {
    return (c >= 32 && c <= 126) || c >= 128;
}

// The error message of a failed write cannot go where the write failed.
void write_to_standard_error(std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(2, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

std::string_view base_name(std::string_view path) {
    const auto slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

} // namespace

// The segment identifies the source file by a hash of its name alone, so the
// address does not depend on where the tree was checked out; the offset is
// the line.
CodeAddress code_address(const SourceSite& at) {
    std::uint32_t hash = 2166136261U; // FNV-1a
    for (const char c : base_name(at.file_name())) {
        hash ^= static_cast<std::uint8_t>(c);
        hash *= 16777619U;
    }
    return CodeAddress{static_cast<std::uint16_t>((hash >> 16U) ^ (hash & 0xFFFFU)),
                       static_cast<std::uint16_t>(at.line())};
}

std::string runtime_error_message(int number, const SourceSite& at) {
    const CodeAddress address = code_address(at);
    char text[64];
    std::snprintf(text, sizeof text, "Runtime error %03d at %04X:%04X.\n", number,
                  static_cast<unsigned>(address.segment), static_cast<unsigned>(address.offset));
    return text;
}

void request_break() noexcept {
    break_flag.store(true);
}
void request_typed_break() noexcept {
    break_typed.store(true);
    break_flag.store(true);
}
bool break_requested() noexcept {
    return break_flag.load();
}
void clear_break() noexcept {
    break_flag.store(false);
    break_typed.store(false);
}

void Console::check_break() {
    if (!break_requested()) return;
    end_with_break(break_typed.load());
}

void Console::end_with_break(bool typed) {
    clear_break();
    // The echo goes where the keys were echoed; if it cannot, the break
    // still ends the program as it should.
    if (typed && echo_) (void)out_.write("^C\n");
    throw ProgramExit{EXIT_BREAK};
}

void Console::write(std::string_view text, const SourceSite& at) {
    check_break();
    if (out_.write(text)) return;
    // A break that came while the write failed (a hangup: SIGHUP and a
    // terminal that is gone) is the break, not an error to report there.
    check_break();
    fail(RUNTIME_ERROR_WRITE, at);
}

void Console::echo(std::string_view text, const SourceSite& at) {
    if (echo_) write(text, at);
}

void Console::fail(int number, const SourceSite& at) {
    const std::string message = runtime_error_message(number, at);
    // After a failed read the console output may still work; after a failed
    // write it is the one place the message cannot go.
    const bool shown = number != RUNTIME_ERROR_WRITE && out_.write(message);
    if (!shown) write_to_standard_error(message);
    throw ProgramExit{number};
}

std::optional<std::uint8_t> Console::next_key_byte() {
    check_break();
    // A scan code of 3 (Ctrl+2) is a key, not a break: only a character code counts.
    const bool scan = keyboard_.scan_pending();
    const std::optional<std::uint8_t> byte = keyboard_.read_byte();
    check_break();
    if (byte && *byte == KEY_BREAK && !scan) end_with_break(true);
    return byte;
}

std::uint8_t Console::read_key(const SourceSite& at) {
    const std::optional<std::uint8_t> byte = next_key_byte();
    if (!byte && keyboard_.input_failed()) fail(RUNTIME_ERROR_READ, at);
    // The end of input reads as Enter.
    return byte.value_or(KEY_ENTER);
}

std::string Console::read_line(const SourceSite& at) {
    std::string line;
    for (;;) {
        const std::optional<std::uint8_t> byte = next_key_byte();
        if (!byte && keyboard_.input_failed()) fail(RUNTIME_ERROR_READ, at);
        if (!byte || *byte == KEY_ENTER) {
            // The end of input ends the line as Enter would.
            echo("\n", at);
            return line;
        }
        const std::uint8_t c = *byte;
        if (c == 0) {
            // A key without a character code: drop its scan code too.
            if (!next_key_byte()) {
                echo("\n", at);
                return line;
            }
        } else if (c == KEY_BACKSPACE || c == KEY_DELETE) {
            if (!line.empty()) {
                line.pop_back();
                echo("\b \b", at);
            }
        } else if (printable(c) && line.size() < LINE_INPUT_MAX) {
            line.push_back(static_cast<char>(c));
            echo(std::string_view(line).substr(line.size() - 1), at);
        }
        // Other control keys, and characters beyond the line's capacity, are refused.
    }
}

bool Console::clear_screen() {
    return out_.clear_screen();
}

} // namespace pc
