#include "host/terminal/terminal_answers.h"

#include "host/posix/fd_io.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <poll.h>
#include <unistd.h>
#include <vector>

namespace host {
namespace {

constexpr char ESC = '\x1b';
// A 1 × 1 RGB image the terminal is asked to check but not keep (a=q);
// the id comes back in its answer.
constexpr std::string_view KITTY_QUERY = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
constexpr std::string_view CELL_SIZE_REPORT = "\x1b[16t";
constexpr std::string_view TEXT_AREA_REPORT = "\x1b[14t";
// The terminal's name and version; a terminal that does not know it ignores
// it, and the Device Attributes still end the wait.
constexpr std::string_view TERMINAL_VERSION = "\x1b[>0q";
constexpr std::string_view DEVICE_ATTRIBUTES = "\x1b[c";
// All the answers together are a few dozen bytes: more than this is a
// terminal gone wrong, or keys pouring in.
constexpr std::size_t LONGEST_ANSWERS = 4096;

// "n;n;n" as numbers; false where anything else is in it.
bool numbers_of(std::string_view text, std::vector<int>& numbers) {
    // Starting from one zero keeps back() valid and makes an empty field count as 0: "6;;8" gives
    // 6, 0, 8.
    numbers.assign(1, 0);
    for (const char c : text) {
        if (c == ';') {
            numbers.push_back(0);
        } else if (c >= '0' && c <= '9' && numbers.back() < 100000) {
            // The bound checked before each digit keeps the value at 999999 or less, so int cannot
            // overflow; a seventh digit rejects the whole text.
            numbers.back() = numbers.back() * 10 + (c - '0');
        } else {
            return false;
        }
    }
    return true;
}

void take_csi(std::string_view params, char final, TerminalAnswers& answers) {
    std::vector<int> n;
    if (final == 'c' && !params.empty() && params[0] == '?') {
        // "CSI ? 62 ; 4 ; 22 c": 4 among the attributes is sixel graphics.
        if (!numbers_of(params.substr(1), n)) return;
        answers.answered = true;
        for (std::size_t i = 1; i < n.size(); ++i)
            if (n[i] == 4) answers.sixel = true;
    } else if (final == 't' && numbers_of(params, n) && n.size() == 3 && n[1] > 0 && n[2] > 0) {
        // "CSI 6 ; height ; width t" for a cell, "CSI 4 ; ..." for the text area.
        if (n[0] == 6) {
            // Height comes before width: "6;16;8" is a cell 8 wide and 16 high.
            answers.cell_height = n[1];
            answers.cell_width = n[2];
        } else if (n[0] == 4) {
            answers.text_height = n[1];
            answers.text_width = n[2];
        }
    }
}

void take_apc(std::string_view body, TerminalAnswers& answers) {
    // "G i=31;OK": the kitty protocol, and the query's image checked.
    if (body.starts_with("Gi=31;") && body.substr(6) == "OK") answers.kitty = true;
}

void take_dcs(std::string_view body, TerminalAnswers& answers) {
    // ">|name(version)" or ">|name version". Any other string (a report of
    // something else) says nothing here.
    if (body.starts_with(">|")) answers.terminal = body.substr(2);
}

// A string (APC, DCS) whose body starts at `from`, up to its ST, and where
// what follows it starts. An ESC that begins anything else ends it cut off,
// as the keyboard's decoder takes it too. Nothing where its end has not come.
struct StringAt {
    std::string_view body;
    std::size_t next = 0;
    bool terminated = false; // by ST, not cut off
};

std::optional<StringAt> string_at(std::string_view bytes, std::size_t from) {
    const std::size_t esc = bytes.find(ESC, from);
    if (esc == std::string_view::npos || esc + 1 >= bytes.size()) return std::nullopt;
    const bool st = bytes[esc + 1] == '\\';
    return StringAt{bytes.substr(from, esc - from), st ? esc + 2 : esc, st};
}

} // namespace

std::string terminal_questions() {
    std::string q;
    q += KITTY_QUERY;
    q += CELL_SIZE_REPORT;
    q += TEXT_AREA_REPORT;
    q += TERMINAL_VERSION;
    q += DEVICE_ATTRIBUTES;
    return q;
}

TerminalAnswers parse_terminal_answers(std::string_view bytes) {
    TerminalAnswers answers;
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (bytes[i] != ESC || i + 1 >= bytes.size()) {
            ++i;
            continue;
        }
        if (bytes[i + 1] == '[') {
            std::size_t end = i + 2;
            while (end < bytes.size() && bytes[end] >= 0x20 && bytes[end] <= 0x3F) ++end;
            if (end >= bytes.size()) break; // cut off: the rest has not come
            if (bytes[end] < 0x40 || bytes[end] > 0x7E) {
                i = end; // broken off: the byte may begin the next answer
                continue;
            }
            take_csi(bytes.substr(i + 2, end - i - 2), bytes[end], answers);
            i = end + 1;
        } else if (bytes[i + 1] == '_' || bytes[i + 1] == 'P') {
            const auto string = string_at(bytes, i + 2);
            if (!string) break; // the rest has not come
            if (string->terminated && bytes[i + 1] == '_') take_apc(string->body, answers);
            if (string->terminated && bytes[i + 1] == 'P') take_dcs(string->body, answers);
            i = string->next;
        } else {
            i += 1;
        }
    }
    return answers;
}

TerminalAnswers ask_terminal(int in_fd, int out_fd, std::chrono::milliseconds quiet,
                             std::chrono::milliseconds longest, std::string& read) {
    const std::string questions = terminal_questions();
    if (!write_all_unless(out_fd, questions.data(), questions.size(),
                          [quiet](std::chrono::milliseconds stalled) { return stalled >= quiet; }))
        return {};
    const auto now = [] { return std::chrono::steady_clock::now(); };
    const auto limit = now() + longest;
    // Extended by every byte that comes: over a slow link the answers may
    // come a few bytes at a time.
    auto deadline = now() + quiet;
    const std::size_t first = read.size();
    for (;;) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(std::min(deadline, limit) - now());
        if (left.count() <= 0) break;
        pollfd p{in_fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char buffer[512];
        const ssize_t n = ::read(in_fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        read.append(buffer, static_cast<std::size_t>(n));
        const std::string_view got = std::string_view(read).substr(first);
        if (parse_terminal_answers(got).answered) break;
        if (got.size() > LONGEST_ANSWERS) break;
        deadline = now() + quiet;
    }
    return parse_terminal_answers(std::string_view(read).substr(first));
}

} // namespace host
