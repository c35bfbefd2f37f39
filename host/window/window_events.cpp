// The open window's events: closing it, exposing or resizing it, and its
// keys, which go to the program, to the host (host_key.h), or are the break.
#include "host/window/presenter.h"

#include "pc/console.h"

namespace host {

void WindowPresenter::send_close_key(Shown& shown) {
    if (shown.window == nullptr || shown.close_key_sent) return;
    shown.close_key_sent = true;
    keys_.push(CLOSE_KEY);
}

void WindowPresenter::toggle_fullscreen(Shown& shown) {
    const bool full = (SDL_GetWindowFlags(shown.window) & SDL_WINDOW_FULLSCREEN) != 0;
    if (SDL_SetWindowFullscreen(shown.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
        return;
    // The window's size changes; the frame is drawn again at the new one.
    shown.drawing.repaint();
    render(shown, false);
}

void WindowPresenter::handle_event(Shown& shown, const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT:
        send_close_key(shown);
        break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            send_close_key(shown);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_EXPOSED:
            // What the window showed may be gone: drawn again in full.
            shown.drawing.repaint();
            render(shown, false);
            break;
        default:
            break;
        }
        break;
    case SDL_KEYDOWN: {
        if (shown.window == nullptr) break;
        const KeyDown k =
            translate_key_down(e.key.keysym.scancode, e.key.keysym.sym, e.key.keysym.mod);
        switch (k.kind) {
        case KeyDown::Kind::Key:
            keys_.push(k.key);
            break;
        case KeyDown::Kind::Text:
            shown.text_scan = k.key.scan;
            break;
        case KeyDown::Kind::Break:
            pc::request_typed_break();
            keys_.wake();
            break;
        case KeyDown::Kind::Host:
            // Held down, a host key acts once, not at the keyboard's repeat.
            if (e.key.repeat != 0) break;
            if (k.host == HostKey::ToggleFullscreen)
                toggle_fullscreen(shown);
            else if (settings_.host_keys)
                settings_.host_keys(k.host);
            break;
        case KeyDown::Kind::Nothing:
            break;
        }
        break;
    }
    case SDL_TEXTINPUT:
        if (shown.window == nullptr) break;
        for (const pc::Keystroke& k : translate_text(e.text.text, shown.text_scan)) keys_.push(k);
        shown.text_scan = 0;
        break;
    default:
        break;
    }
}

} // namespace host
