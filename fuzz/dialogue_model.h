// What the dialogue must make of a byte stream read from a pipe, worked out
// from the rules of the dialogue alone: how the bytes become keys, how a line
// is edited, which keys answer the traces question, which mode answers count,
// and how the demo that follows ends. The fuzz target runs the real program
// on the same bytes and compares.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// One byte as a key read delivers it: a key without a character code is a 0
// and then its scan code (`scan` set).
struct KeyByte {
    std::uint8_t byte = 0;
    bool scan = false;
};

// The key bytes of a pipe: LF is Enter, CR LF counts once, NUL and the byte
// after it are one key without a character code (a NUL at the very end has
// scan code 0).
std::vector<KeyByte> pipe_key_bytes(std::string_view input);

struct DialogueExpectation {
    int exit_code = 0;                  // 0, or 255 when a Ctrl+C key came first
    std::string transcript;             // console output after the banner, without echo
    std::array<std::string, 5> answers; // step, width, height, sections, slugs
    std::string mode_answer;            // MODES once "1", "2" or "3"
    char traces_key = 0;                // CH after the traces question
    bool demo_reached = false;
    // How the demo ended: with keys left over it ends before the first frame
    // on the next one; otherwise on the frame limit, or at once when the end
    // of input is the key.
    bool keys_left = false;
    char demo_key = 0; // CH after the demo
};

DialogueExpectation expect_dialogue(const std::vector<KeyByte>& keys);

} // namespace fuzz
