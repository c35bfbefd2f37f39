// vgapan: the composition root. Parses the host options, builds the emulated
// PC with the chosen display and clock, binds the terminal (or the pipe) as
// its keyboard and console, and runs the program's main sequence.

#include "PROGRAMS/program.h"
#include "host/app/options.h"
#include "host/backend_factory.h"
#include "host/files/capture.h"
#include "host/files/dumps.h"
#include "host/keys/host_key.h"
#include "host/keys/stdin_keys.h"
#include "host/machine/machine_setup.h"
#include "host/posix/fd_io.h"
#include "host/posix/real_clock.h"
#include "host/posix/signals.h"
#include "host/posix/standard_descriptors.h"
#include "host/posix/terminal_mode.h"
#include "host/terminal/stdout_output.h"
#include "host/terminal/terminal_display.h"
#include "pc/clock.h"
#include "pc/machine.h"
#include "pc/program_exit.h"

#include <exception>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string_view>
#include <unistd.h>

namespace {

// A dump or screenshot that could not be written, or a failure of the host
// itself; the program's own exit codes (0, 100, 101, 255) pass unchanged.
constexpr int EXIT_HOST_FAILURE = 1;

std::unique_ptr<pc::Clock> make_clock(host::ClockKind kind) {
    if (kind == host::ClockKind::Real) return std::make_unique<host::RealClock>();
    return std::make_unique<pc::VirtualClock>();
}

// A message while the demo runs (a capture saved, say). Where the terminal
// display shows the picture on the same terminal, it would be drawn over and
// vanish with the alternate screen: it is held and written once the
// terminal is given back. Elsewhere it is written at once, in one write.
void report_now(host::TerminalScreen* screen, const std::string& line) {
    if (screen != nullptr && screen->hold(STDERR_FILENO, line)) return;
    host::write_all(STDERR_FILENO, line.data(), line.size());
}

host::TerminalScreen* terminal_screen(host::Backend& backend) {
    auto* terminal = dynamic_cast<host::TerminalBackend*>(&backend);
    return terminal ? &terminal->terminal_display().screen() : nullptr;
}

// --trace-io: between the machine and the display, it writes the port
// accesses of each frame, labelled with its number, as the frame is
// presented; those after the last frame go with the next number.
class PortLogDisplay final : public pc::Display {
public:
    PortLogDisplay(const std::string& path, pc::Display& next) : out_(path), next_(next) {}
    void attach(pc::IoTrace& trace) {
        trace_ = &trace;
        trace.enabled = true;
    }
    void mode_changed(const pc::ModeInfo& info) override { next_.mode_changed(info); }
    void present(const pc::PresentedFrame& frame) override {
        write(frame.info().number);
        next_frame_ = frame.info().number + 1;
        next_.present(frame);
    }
    // The rest; true when the whole log was written.
    bool finish() {
        write(next_frame_);
        out_.close();
        return !out_.fail();
    }

private:
    void write(std::uint64_t frame) {
        out_ << pc::port_log_lines(frame, trace_->entries);
        trace_->clear();
    }

    std::ofstream out_;
    pc::Display& next_;
    pc::IoTrace* trace_ = nullptr;
    std::uint64_t next_frame_ = 0;
};

int run(const host::Options& options, host::Backend& backend,
        const std::shared_ptr<host::CaptureRequests>& capture_requests,
        const host::HostKeyHandler& host_keys) {
    host::install_signal_handlers();

    const host::ClockKind clock_kind = options.clock.value_or(backend.default_clock());
    const auto clock = make_clock(clock_kind);
    // In real time the frames never wait for a recording's encoder (it
    // leaves pictures out when it falls behind); on the virtual clock
    // nothing is lost by waiting for it.
    const bool wait_for_encoder = clock_kind == host::ClockKind::Virtual;
    host::StdoutOutput output(STDOUT_FILENO, terminal_screen(backend));
    // --record and the host keys' captures sit between the machine and the
    // back-end's display.
    host::Capture capture({options.capture_dir.value_or(""), options.record, options.record_scale,
                           wait_for_encoder, options.screenshot.has_value()},
                          capture_requests, backend.display());
    // The machine (video memory and all) is a quarter of a megabyte: on the
    // heap, so that a small stack limit (ulimit -s 256) still runs the demo.
    std::optional<PortLogDisplay> port_log;
    if (options.trace_io) port_log.emplace(*options.trace_io, capture);
    pc::Display& traced = port_log ? static_cast<pc::Display&>(*port_log) : capture;
    const auto owned_machine = std::make_unique<pc::Machine>(*clock, traced, output);
    pc::Machine& machine = *owned_machine;
    if (port_log) port_log->attach(machine.trace());

    const bool keys_from_terminal = ::isatty(STDIN_FILENO) != 0;
    host::TerminalMode terminal;
    if (keys_from_terminal) terminal.enter_raw(STDIN_FILENO);
    host::StdinKeys stdin_keys(STDIN_FILENO, keys_from_terminal);
    if (keys_from_terminal) stdin_keys.set_host_key_handler(host_keys);
    // What the terminal display reads while it asks the terminal is keyboard input too.
    auto* terminal_backend = dynamic_cast<host::TerminalBackend*>(&backend);
    if (terminal_backend && keys_from_terminal)
        terminal_backend->terminal_display().set_keyboard_bytes(
            [&stdin_keys](std::string_view bytes, bool answers_pending) {
                stdin_keys.take_terminal_bytes(bytes, answers_pending);
            });
    // Typed characters are echoed where a person types them; keys from a pipe
    // leave the output as the program wrote it.
    host::MachineSetup setup;
    setup.configure_machine(machine,
                            {options.seed, options.frames,
                             options.panning == host::PanningKind::Line, keys_from_terminal},
                            {&stdin_keys, backend.keys()});

    host::EndOfDemoDumps dumps({options.dump_vram, options.dump_state, options.screenshot});
    // The files are written while the graphics mode still stands; a message
    // about one is given at the end, where the return to text mode cannot
    // clear it from the terminal.
    std::ostringstream dump_messages;
    machine.set_leaving_graphics_hook([&] { dumps.write(machine, dump_messages); });

    int code = 0;
    try {
        VGAPAN();
    } catch (const pc::ProgramExit& exit) {
        code = exit.code;
    }
    if (terminal_backend) terminal_backend->terminal_display().set_keyboard_bytes({});
    terminal.restore();
    capture.finish();
    if (port_log && !port_log->finish()) {
        std::cerr << "vgapan: --trace-io: '" << *options.trace_io << "' could not be written\n";
        if (code == 0) code = EXIT_HOST_FAILURE;
    }
    std::cerr << dump_messages.str() << std::flush;
    if (dumps.failed() && code == 0) code = EXIT_HOST_FAILURE;
    if (const std::string failure = backend.failure(); !failure.empty()) {
        std::cerr << "vgapan: " << failure << '\n';
        if (code == 0) code = EXIT_HOST_FAILURE;
    }
    if (options.record) {
        std::string error;
        switch (capture.record_outcome(error)) {
        case host::Capture::RecordOutcome::Written:
            if (const auto stats = capture.record_statistics(); stats.dropped > 0)
                std::cerr << "vgapan: --record: "
                          << host::Recording::dropped_note(stats.dropped, stats.samples) << '\n';
            break;
        case host::Capture::RecordOutcome::NothingRecorded:
            std::cerr << "vgapan: --record: no frame was displayed; '" << *options.record
                      << "' was not written\n";
            break;
        case host::Capture::RecordOutcome::Failed:
            std::cerr << "vgapan: --record: " << error << '\n';
            if (code == 0) code = EXIT_HOST_FAILURE;
            break;
        }
    }
    return code;
}

} // namespace

int main(int argc, char** argv) {
    // Before anything opens a file of its own, which would take a closed
    // standard descriptor's number.
    host::hold_closed_standard_descriptors();
    const host::ParseOutcome parsed = host::parse_options(argc, argv, std::cout, std::cerr);
    if (!parsed.options) return parsed.exit_code;

    // The capture keys (Ctrl+F5, Ctrl+Shift+F5, Ctrl+Alt+F5) reach the
    // captures through this handler, from whichever thread reads them: the
    // window's, or the one that reads standard input.
    host::TerminalScreen* screen = nullptr; // the terminal back-end's, once chosen
    const auto capture_requests = std::make_shared<host::CaptureRequests>(
        [&screen](const std::string& line) { report_now(screen, line); });
    const host::HostKeyHandler host_keys = host::capture_key_handler(capture_requests);

    host::BackendChoice choice =
        host::make_backend(parsed.options->display, host::probe_host(), *parsed.options, host_keys);
    if (!choice.backend) {
        std::cerr << "vgapan: " << choice.error << '\n';
        return host::EXIT_USAGE;
    }
    if (!choice.notice.empty()) std::cerr << "vgapan: " << choice.notice << '\n';
    screen = terminal_screen(*choice.backend);

    // Whatever goes wrong, the terminal is put back (TerminalMode's destructor
    // runs while the exception unwinds out of run()).
    try {
        return run(*parsed.options, *choice.backend, capture_requests, host_keys);
    } catch (const std::exception& e) {
        std::cerr << "vgapan: " << e.what() << '\n';
    } catch (...) {
        std::cerr << "vgapan: unexpected failure\n";
    }
    return EXIT_HOST_FAILURE;
}
