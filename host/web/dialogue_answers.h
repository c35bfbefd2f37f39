// The dialogue's answers as the program takes them from the keys typed, so
// that the page can put them in its address and a reload repeats the run.
// The keys are read as the console reads them: a line each (Enter ends it,
// Backspace and Delete take back a character, a key without a character
// code is dropped with its scan code, other control keys are refused), but
// the traces question takes the first of Enter, y or n, in either case.
#pragma once

#include "pc/keyboard.h"

#include <cstdint>
#include <string>
#include <vector>

namespace web {

class DialogueAnswers {
public:
    // Each key the keyboard is given, in order; those after the last answer
    // are not the dialogue's.
    void key(pc::Keystroke key);
    // The questions answered so far, first first.
    const std::vector<std::string>& answers() const { return answers_; }

private:
    void byte(std::uint8_t b);

    std::vector<std::string> answers_;
    std::string line_;
    bool drop_scan_ = false; // the line's last key had no character code
};

} // namespace web
