#include "host/web/dialogue_answers.h"

#include "host/web/url_options.h"
#include "pc/console.h"

namespace web {
namespace {

constexpr std::uint8_t KEY_ENTER = 13;
constexpr std::uint8_t KEY_BACKSPACE = 8;
constexpr std::uint8_t KEY_DELETE = 127;
constexpr std::size_t TRACES_QUESTION = 5;

bool printable(std::uint8_t c) {
    return (c >= 32 && c <= 126) || c >= 128;
}

} // namespace

void DialogueAnswers::key(pc::Keystroke key) {
    byte(key.ascii);
    // The scan code is read as a byte of its own after a zero.
    if (key.ascii == 0) byte(key.scan);
}

void DialogueAnswers::byte(std::uint8_t b) {
    if (answers_.size() >= ANSWER_COUNT) return;
    if (answers_.size() == TRACES_QUESTION) {
        const char c = static_cast<char>(b >= 'a' && b <= 'z' ? b - 32 : b);
        if (b == KEY_ENTER)
            answers_.emplace_back();
        else if (c == 'Y' || c == 'N')
            answers_.emplace_back(1, static_cast<char>(c + 32));
        return;
    }
    if (drop_scan_) {
        drop_scan_ = false;
        return;
    }
    if (b == KEY_ENTER) {
        answers_.push_back(line_);
        line_.clear();
    } else if (b == 0) {
        drop_scan_ = true;
    } else if (b == KEY_BACKSPACE || b == KEY_DELETE) {
        if (!line_.empty()) line_.pop_back();
    } else if (printable(b) && line_.size() < pc::LINE_INPUT_MAX) {
        line_.push_back(static_cast<char>(b));
    }
}

} // namespace web
