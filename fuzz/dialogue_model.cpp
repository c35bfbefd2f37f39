/*
 * Turns piped bytes into key bytes, then walks one cursor over them through the five line
 * questions, the traces key, the mode line and the key that ends the demo, building the transcript
 * as each prompt is reached. The questions share one Reader, so bytes an answer leaves unread go
 * to the next. A Ctrl+C throws Break out of whichever read meets it, and the result keeps what was
 * filled in before.
 */
#include "fuzz/dialogue_model.h"

#include <optional>

namespace fuzz {
namespace {

constexpr std::uint8_t CTRL_C = 3;
constexpr std::uint8_t BACKSPACE = 8;
constexpr std::uint8_t ENTER = 13;
constexpr std::uint8_t DEL = 127;
constexpr std::size_t LINE_CAPACITY = 126;

// The program was ended by a Ctrl+C key.
struct Break {};

class Reader {
public:
    explicit Reader(const std::vector<KeyByte>& keys) : keys_(keys) {}

    // The next byte; nothing at the end of input. A character code of 3 is
    // the break, a scan code of 3 is not.
    std::optional<std::uint8_t> next() {
        if (at_ == keys_.size()) return std::nullopt;
        const KeyByte k = keys_[at_++];
        if (k.byte == CTRL_C && !k.scan) throw Break{};
        return k.byte;
    }
    bool more() const { return at_ < keys_.size(); }

private:
    // Held by reference: the vector must outlive the Reader.
    const std::vector<KeyByte>& keys_;
    std::size_t at_ = 0;
};

// The end of input closes a line as Enter does and keeps what was typed; later calls then return
// empty lines. The keys 1, 2, Backspace, 3, Enter give "13".
std::string read_line(Reader& in) {
    std::string line;
    for (;;) {
        const auto b = in.next();
        if (!b || *b == ENTER) return line;
        if (*b == 0) {
            if (!in.next()) return line; // the scan code is dropped with it
        } else if (*b == BACKSPACE || *b == DEL) {
            if (!line.empty()) line.pop_back();
        } else if ((*b >= 32 && *b != DEL) && line.size() < LINE_CAPACITY) {
            line.push_back(static_cast<char>(*b));
        }
    }
}

char upper(std::uint8_t b) {
    return static_cast<char>(b >= 'a' && b <= 'z' ? b - 'a' + 'A' : b);
}

} // namespace

std::vector<KeyByte> pipe_key_bytes(std::string_view input) {
    std::vector<KeyByte> keys;
    bool after_cr = false;
    for (std::size_t i = 0; i < input.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(input[i]);
        if (b == 0) {
            keys.push_back({0, false});
            keys.push_back(
                {i + 1 < input.size() ? static_cast<std::uint8_t>(input[++i]) : std::uint8_t{0},
                 true});
            // A CR taken as a scan code is no Enter, so an LF after it must still count: NUL CR LF
            // gives 0, scan 13, Enter.
            after_cr = false;
            continue;
        }
        if (b == '\n' && after_cr) {
            after_cr = false;
            continue;
        }
        after_cr = b == '\r';
        keys.push_back({b == '\n' ? ENTER : b, false});
    }
    return keys;
}

DialogueExpectation expect_dialogue(const std::vector<KeyByte>& keys) {
    static constexpr std::array<std::string_view, 5> PROMPTS = {
        "Enter step rate (1 to 5 recommended) [3]: ",
        "Enter ball width  (3 to 20 recommended) [7]: ",
        "Enter ball height (3 to 20 recommended) [6]: ",
        "Enter # of slug sections (1 to 40 required) [10]: ",
        "Enter # of slugs (1 to 20 required) [6]: ",
    };
    DialogueExpectation e;
    Reader in(keys);
    try {
        for (std::size_t q = 0; q < PROMPTS.size(); ++q) {
            e.transcript += PROMPTS[q];
            e.answers[q] = read_line(in);
        }

        e.transcript += "Leave traces (y/n) [n]: ";
        char ch = 0;
        do {
            // Scan codes are not dropped here as in read_line: NUL then 'y' passes over the 0 and
            // answers Y.
            ch = upper(in.next().value_or(ENTER)); // the end of input reads as Enter
        } while (ch != '\r' && ch != 'N' && ch != 'Y');
        e.traces_key = ch == '\r' ? 'N' : ch;
        e.transcript += e.traces_key;
        e.transcript += "\n\n";

        e.transcript += "Select a screen mode:\n"
                        "    1:  320x200x16, mode 0Dh\n"
                        "    2:  640x350x16, mode 10h\n"
                        "    3:  640x480x16, mode 12h\n"
                        "\n"
                        "Which mode (1-2 only) [1]: ";
        const std::string mode = read_line(in);
        // The whole line must match, so "02" gives "1".
        e.mode_answer = (mode == "2" || mode == "3") ? mode : "1";

        e.demo_reached = true;
        // Taken before the read below moves the cursor. If that read is a Ctrl+C, demo_reached
        // stays true, demo_key stays 0 and the exit code becomes 255.
        e.keys_left = in.more();
        // One key read ends the demo: the next byte, or Enter for the frame
        // limit's key and for the end of input.
        e.demo_key = static_cast<char>(e.keys_left ? *in.next() : ENTER);
    } catch (const Break&) {
        e.exit_code = 255;
    }
    return e;
}

} // namespace fuzz
