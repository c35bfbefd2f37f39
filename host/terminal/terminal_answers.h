// Asking the terminal what it can show: sixel graphics (in its Primary Device
// Attributes), the kitty graphics protocol (its query action), the size of a
// cell and of the text area in pixels (window reports 16 and 14), and its
// name and version (XTVERSION), which tell what of the kitty protocol it
// carries out.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace host {

struct TerminalAnswers {
    bool answered = false; // the Device Attributes came back: every answer is in
    bool sixel = false;
    bool kitty = false;
    int cell_width = 0; // pixels, 0 where not reported
    int cell_height = 0;
    int text_width = 0; // the text area in pixels, 0 where not reported
    int text_height = 0;
    // As XTVERSION answers it ("kitty(0.26.5)", "WezTerm 20240203-110809"),
    // empty where not answered.
    std::string terminal;
};

// The questions, in one write. The Device Attributes come last: every
// terminal answers them, and in order, so their answer ends the wait.
std::string terminal_questions();

// What the bytes read back say. Anything else among them (keys typed
// meanwhile) is passed over. Answers are read in their 7-bit form.
TerminalAnswers parse_terminal_answers(std::string_view bytes);

// Writes the questions to `out_fd` and reads the answers from `in_fd` (the
// same terminal, in raw mode) until the Device Attributes come. Every wait is
// bounded: the questions are given up on when the terminal takes none of
// them for `quiet` (on a non-blocking `out_fd`), and the reading ends when
// no byte has come for `quiet`, after `longest` in all, or once more than
// a few kilobytes have come (not answers, or not only). Every byte read is
// appended to `read`, in order: it is the keyboard's input too, with the
// keys typed meanwhile and whatever came after the wait gave up.
TerminalAnswers ask_terminal(int in_fd, int out_fd, std::chrono::milliseconds quiet,
                             std::chrono::milliseconds longest, std::string& read);

} // namespace host
