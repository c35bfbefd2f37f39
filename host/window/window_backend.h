// The `window` display back-end: the emulated display in an SDL window that
// opens at a graphics mode set and closes at the return to text mode, with
// the window's keys beside those of standard input.
#pragma once

#include "host/backend/backend.h"
#include "host/keys/host_key.h"
#include "host/picture/picture_layout.h"
#include "host/window/presenter.h"
#include "host/window/sdl_keys.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace host {

// Exit code of a program whose graphics mode set found no window to show it.
inline constexpr int EXIT_NO_WINDOW = 1;

struct WindowConfig {
    std::optional<int> scale; // --scale=N; unset: the largest integer factor that fits
    bool fullscreen = false;  // --fullscreen: desktop fullscreen
    bool map = false;         // --map: the virtual screen beside or below the picture
    // The capture keys (Ctrl+F5, Ctrl+Shift+F5, Ctrl+Alt+F5) in the window;
    // none: they do nothing. Alt+Enter (fullscreen) the window does itself.
    HostKeyHandler host_keys;
    // The program's virtual screen, where the host can tell (the title and
    // the map), asked for at each mode set: the program sets it before the
    // mode. Otherwise it follows from the line width alone.
    std::function<std::optional<Size>()> program_screen;
    WindowTestAids test_aids;
};

// pc::Display for the window: hands each frame to the window thread.
class WindowDisplay final : public pc::Display {
public:
    WindowDisplay(WindowPresenter& presenter, WindowKeys& keys,
                  std::function<std::optional<Size>()> program_screen);

    // A graphics mode opens (or reshapes) the window, text mode closes it. A
    // window that cannot open ends the program with EXIT_NO_WINDOW after a
    // message on standard error.
    void mode_changed(const pc::ModeInfo& info) override;
    void present(const pc::PresentedFrame& frame) override;

private:
    std::optional<Size> program_screen() const;

    WindowPresenter& presenter_;
    WindowKeys& keys_;
    std::function<std::optional<Size>()> program_screen_;
    std::optional<Size> screen_at_mode_set_;
    bool window_open_ = false;
};

class WindowBackend final : public Backend {
public:
    explicit WindowBackend(const WindowConfig& config);
    // A window thread held by a display server that does not answer is left
    // where it is, with what it uses, and the program ends without it.
    ~WindowBackend() override;
    WindowBackend(const WindowBackend&) = delete;
    WindowBackend& operator=(const WindowBackend&) = delete;
    // Empty once SDL video runs, else why it cannot.
    std::string start();

    DisplayKind kind() const override { return DisplayKind::Window; }
    pc::Display& display() override { return display_; }
    pc::KeySource* keys() override { return keys_.get(); }
    ClockKind default_clock() const override { return ClockKind::Real; }
    std::string failure() const override;

private:
    std::unique_ptr<WindowKeys> keys_; // outlives the presenter, which fills it
    std::unique_ptr<WindowPresenter> presenter_;
    WindowDisplay display_;
};

struct WindowBackendResult {
    std::unique_ptr<Backend> backend; // empty when `error` says why
    std::string error;
};

// Starts SDL video and returns the back-end; no window opens before the
// program sets a graphics mode.
WindowBackendResult make_window_backend(const WindowConfig& config);

} // namespace host
