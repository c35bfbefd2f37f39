#include "host/window/window_backend.h"

#include "host/picture/map.h"
#include "pc/program_exit.h"

#include <cstdio>

namespace host {

namespace {

PresenterSettings presenter_settings(const WindowConfig& config) {
    PresenterSettings s;
    s.scale = config.scale;
    s.fullscreen = config.fullscreen;
    s.map = config.map;
    s.host_keys = config.host_keys;
    s.test_aids = config.test_aids;
    return s;
}

} // namespace

WindowDisplay::WindowDisplay(WindowPresenter& presenter, WindowKeys& keys,
                             std::function<std::optional<Size>()> program_screen)
    : presenter_(presenter), keys_(keys), program_screen_(std::move(program_screen)) {}

std::optional<Size> WindowDisplay::program_screen() const {
    if (!program_screen_) return std::nullopt;
    const std::optional<Size> s = program_screen_();
    if (!s || s->w <= 0 || s->h <= 0) return std::nullopt;
    return s;
}

void WindowDisplay::mode_changed(const pc::ModeInfo& info) {
    if (!info.graphics) {
        if (window_open_) presenter_.close();
        window_open_ = false;
        keys_.set_window_open(false);
        return;
    }
    screen_at_mode_set_ = program_screen();
    WindowMode mode;
    mode.mode = info.mode;
    mode.frame = {info.width, info.height};
    // The program sets its own line width right after the mode set, so its
    // idea of the virtual screen is the better guess for the first layout.
    mode.virtual_screen = screen_at_mode_set_.value_or(virtual_screen_size(info.width / 8, {}));
    const std::string error = presenter_.open(mode);
    if (!error.empty()) {
        std::fprintf(stderr, "vgapan: cannot open a window for mode %02Xh: %s\n",
                     static_cast<unsigned>(info.mode), error.c_str());
        throw pc::ProgramExit{EXIT_NO_WINDOW};
    }
    window_open_ = true;
    keys_.set_window_open(true);
}

std::string WindowBackend::failure() const {
    return presenter_->failure();
}

void WindowDisplay::present(const pc::PresentedFrame& frame) {
    if (!window_open_) return;
    presenter_.submit(frame.frame(), frame.memory(),
                      virtual_screen_size(frame.info().bytes_per_line, screen_at_mode_set_));
}

WindowBackend::WindowBackend(const WindowConfig& config)
    : keys_(std::make_unique<WindowKeys>()),
      presenter_(std::make_unique<WindowPresenter>(presenter_settings(config), *keys_)),
      display_(*presenter_, *keys_, config.program_screen) {}

WindowBackend::~WindowBackend() {
    if (presenter_->stop()) return;
    // Its thread goes on using both if the server ever answers; the process
    // ends first.
    (void)presenter_.release();
    (void)keys_.release();
}

std::string WindowBackend::start() {
    return presenter_->start();
}

WindowBackendResult make_window_backend(const WindowConfig& config) {
    auto backend = std::make_unique<WindowBackend>(config);
    std::string error = backend->start();
    if (!error.empty()) return {nullptr, error};
    return {std::move(backend), {}};
}

} // namespace host
