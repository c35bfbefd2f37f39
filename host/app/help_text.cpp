#include "host/app/help_text.h"

#include "host/app/display_choice.h"

namespace host {
namespace {

// The column where option descriptions start.
constexpr std::size_t DESCRIPTION_COLUMN = 24;

// Two steps are needed because # does not expand its argument: VGAPAN_NUMBER first turns __GNUC__
// into, say, 13, and VGAPAN_TEXT then makes "13" of it. Used directly, VGAPAN_TEXT would give
// "__GNUC__".
#define VGAPAN_TEXT(x) #x
#define VGAPAN_NUMBER(x) VGAPAN_TEXT(x)

// Clang defines __GNUC__ as well, so it has to be tested first.
const char* compiler() {
#if defined(__clang__)
    return "Clang " VGAPAN_NUMBER(__clang_major__) "." VGAPAN_NUMBER(
        __clang_minor__) "." VGAPAN_NUMBER(__clang_patchlevel__);
#elif defined(__GNUC__)
    return "GCC " VGAPAN_NUMBER(__GNUC__) "." VGAPAN_NUMBER(__GNUC_MINOR__) "." VGAPAN_NUMBER(
        __GNUC_PATCHLEVEL__);
#else
    return "an unknown compiler";
#endif
}

const char* yes_no(bool in) {
    return in ? "yes" : "no";
}

} // namespace

std::string wrap(std::string_view text, std::size_t width) {
    std::string out;
    std::size_t line_length = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        if (text[start] == '\n') {
            out += '\n';
            line_length = 0;
            ++start;
            continue;
        }
        // Blanks are dropped here and a single one is put back between words, so runs of blanks
        // shrink to one and indentation is lost.
        if (text[start] == ' ') {
            ++start;
            continue;
        }
        // The character at start is neither a blank nor a line end, so the word has at least one
        // character and the loop moves on.
        const std::size_t end = std::min(text.find_first_of(" \n", start), text.size());
        const std::string_view word = text.substr(start, end - start);
        // With width 10, "hello world" needs 5 + 1 + 5 = 11 and breaks; with width 11 it stays on
        // one line. The test for a non-empty line keeps an overlong word from leaving an empty
        // line before it.
        if (line_length > 0 && line_length + 1 + word.size() > width) {
            out += '\n';
            line_length = 0;
        }
        if (line_length > 0) {
            out += ' ';
            ++line_length;
        }
        out += word;
        line_length += word.size();
        start = end;
    }
    return out;
}

HelpFormatter::HelpFormatter() {
    column_width(DESCRIPTION_COLUMN);
}

std::string HelpFormatter::make_option_opts(const CLI::Option* option) const {
    // Zero expected values marks a flag, which is shown without "=VALUE".
    return option->get_expected_max() == 0 ? std::string() : "=" + option->get_type_name();
}

std::string HelpFormatter::make_option_desc(const CLI::Option* option) const {
    // Leaves 80 - 24 = 56 characters for each description line.
    return wrap(option->get_description(), HELP_WIDTH - DESCRIPTION_COLUMN);
}

std::string help_footer() {
    return "Keys:\n"
           "  any other key         ends the demo (typed in the terminal or the window)\n"
           "  Ctrl+C                breaks the run off (exit code 255)\n"
           "  Alt+Enter             window: fullscreen on and off\n"
           "  Ctrl+F5               the displayed frame saved as vgapan-NNNN.png\n"
           "  Ctrl+Shift+F5         a GIF recording, vgapan-NNNN.gif, started or stopped\n"
           "  Ctrl+Alt+F5           the same, where it arrives (X keeps it from windows)\n"
           "  (the files go into --capture-dir, NNNN one above the highest already there)\n"
           "\n"
           "Exit codes:\n"
           "  0    the demo ended normally\n"
           "  1    a file could not be written, or the display failed\n"
           "  2    bad options: nothing was run\n"
           "  100  reading the console failed (runtime error 100)\n"
           "  101  writing the console failed (runtime error 101)\n"
           "  255  Ctrl+C, SIGINT, SIGTERM or SIGHUP\n"
           "\n"
           "Examples:\n"
           "  vgapan\n"
           "      the demo in a window, or in the terminal where there is no desktop\n"
           "  printf '\\n\\n\\n\\n\\n\\n\\n' | vgapan --display=none --frames=50 "
           "--screenshot=a.png\n"
           "      every question answered with its default, 50 frames without a\n"
           "      display, and the last frame saved as a PNG";
}

std::string version_text() {
    return std::string("vgapan ") + VGAPAN_VERSION + "\n" +
           "Copyright (c) the vgapan authors.\n"
           "MIT licence: free to use, copy, change and pass on; there is no warranty.\n"
           "Built with " +
           compiler() + " (" + VGAPAN_BUILD_TYPE + ")\n" + "Displays: window " +
           yes_no(backend_available(DisplayKind::Window)) + ", terminal " +
           yes_no(backend_available(DisplayKind::Terminal)) + ", none yes";
}

} // namespace host
