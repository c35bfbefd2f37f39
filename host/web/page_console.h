// The page's text screen and keyboard: console text goes to the page
// script's 80 x 25 screen, and the keys typed on the page come back from its
// queue.
#pragma once

#include "pc/console.h"
#include "pc/keyboard.h"

#include <functional>

namespace web {

class PageOutput final : public pc::ConsoleOutput {
public:
    bool write(std::string_view text) override;
    bool clear_screen() override;
};

// The keys typed on the page. A page can always be typed on again, so this
// input never ends.
class PageKeys final : public pc::KeySource {
public:
    // `seen` is told of each key as it is taken from the page.
    explicit PageKeys(std::function<void(pc::Keystroke)> seen) : seen_(std::move(seen)) {}
    void poll(std::deque<pc::Keystroke>& into, std::size_t room) override;
    // Gives the browser its thread until a key comes or `timeout_ms` passes.
    void wait(int timeout_ms) override;
    bool ended() const override { return false; }

private:
    std::function<void(pc::Keystroke)> seen_;
};

} // namespace web
