#include "host/web/page_console.h"

#include <emscripten.h>

namespace {

EM_JS(void, page_write, (const char* text, int length),
      { Module.vgapanPage.write(HEAPU8.slice(text, text + length)); });
EM_JS(void, page_clear, (), { Module.vgapanPage.clear(); });

// The next queued key as ascii | scan << 8, or -1 when there is none.
EM_JS(int, page_next_key, (), { return Module.vgapanKeys.next(); });
EM_ASYNC_JS(void, page_wait_key, (int timeout_ms),
            { await Module.vgapanKeys.waitForKey(timeout_ms); });

} // namespace

namespace web {

bool PageOutput::write(std::string_view text) {
    page_write(text.data(), static_cast<int>(text.size()));
    return true;
}

bool PageOutput::clear_screen() {
    page_clear();
    return true;
}

void PageKeys::poll(std::deque<pc::Keystroke>& into, std::size_t room) {
    // Keys beyond the buffer's room stay in the page's queue until there is.
    for (; room > 0; --room) {
        const int key = page_next_key();
        if (key < 0) break;
        const pc::Keystroke stroke{static_cast<std::uint8_t>(key & 0xFF),
                                   static_cast<std::uint8_t>(key >> 8 & 0xFF)};
        seen_(stroke);
        into.push_back(stroke);
    }
}

void PageKeys::wait(int timeout_ms) {
    page_wait_key(timeout_ms);
}

} // namespace web
