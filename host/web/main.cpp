// The page's composition root: the emulated PC with the page's clock,
// display, text screen and keys, run once per press of the page's start
// button, and the functions the page script calls to look at it.

#include "PROGRAMS/program.h"
#include "host/machine/machine_setup.h"
#include "host/state/program_view.h"
#include "host/state/state_dump.h"
#include "host/web/dialogue_answers.h"
#include "host/web/page_clock.h"
#include "host/web/page_console.h"
#include "host/web/page_display.h"
#include "host/web/page_recording.h"
#include "host/web/url_options.h"
#include "pc/machine.h"
#include "pc/program_exit.h"

#include <emscripten.h>

#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int EXIT_HOST_FAILURE = 1;
constexpr std::uint8_t KEY_ENTER = 13;
constexpr std::size_t TRACES_ANSWER = 5; // answered by one key, without Enter

EM_JS(void, page_failure, (const char* text), { Module.vgapanPage.failure(UTF8ToString(text)); });

std::vector<std::pair<std::string, std::string>> parameters;
web::PageOptions options;

// The answers of the run under way or last run, as its keys gave them.
web::DialogueAnswers answers;

// While a run is under way; state() and vram() read it live, and the page
// asks the display for the pixels of the frames it draws.
pc::Machine* running = nullptr;
web::PageDisplay* running_display = nullptr;

// The port log, while the page shows it: the port accesses before the frame
// presented last, as --trace-io writes them.
bool port_log_on = false;
std::vector<pc::TraceEntry> port_log; // written out only when asked for
std::uint64_t port_log_frame = 0;

// Record: armed by the page, from the next frame to the next mode change.
web::PageRecording recording;

// What the demo left when it went back to text mode, as the native
// end-of-demo dumps take it.
struct Snapshot {
    std::string state;
    std::vector<unsigned char> vram;
    pc::Frame frame;
    bool has_frame = false;
};
Snapshot snapshot;

void take_snapshot(pc::Machine& machine) {
    snapshot.state = host::state_json(host::capture_state_dump(machine, host::program_view()));
    snapshot.vram = host::vram_image(machine.vga().memory());
    const pc::VgaAdapter& vga = machine.vga();
    snapshot.has_frame = vga.has_frame() || machine.mode_info().graphics;
    if (snapshot.has_frame) snapshot.frame = vga.has_frame() ? vga.last_frame() : vga.picture_now();
}

// The answers as the keys a person types for them: each line answer ends
// with Enter, the traces question takes its key alone (Enter when empty).
void push_answer_keys(pc::Keyboard& keyboard, const std::vector<std::string>& given) {
    const auto push = [&](pc::Keystroke key) {
        answers.key(key);
        keyboard.push(key);
    };
    for (std::size_t i = 0; i < given.size(); ++i) {
        for (const char c : given[i]) push({static_cast<std::uint8_t>(c), 0});
        if (i != TRACES_ANSWER || given[i].empty()) push({KEY_ENTER, 0x1C});
    }
}

int run_demo() {
    RESETPROGRAMSTATE();
    pc::clear_break();
    web::PageClock clock;
    pc::Machine* traced = nullptr;
    web::PageDisplay::Hooks hooks;
    // As the native --record: a recording ends when the mode changes.
    hooks.mode_changed = [](const pc::ModeInfo&) { recording.mode_changed(); };
    hooks.present = [&](const pc::Frame& frame) {
        if (recording.active()) recording.add(frame);
        if (!traced || !port_log_on) return;
        port_log.swap(traced->trace().entries);
        port_log_frame = frame.number;
        traced->trace().clear();
    };
    web::PageDisplay display(options.map, std::move(hooks));
    web::PageOutput output;
    pc::Machine machine(clock, display, output);
    traced = &machine;
    port_log.clear();
    machine.trace().enabled = port_log_on;
    answers = {};
    web::PageKeys keys([](pc::Keystroke key) { answers.key(key); });
    // Keys are typed on the page, by a person or by the link's answers.
    host::MachineSetup setup;
    setup.configure_machine(machine, {options.seed, options.frames, options.panning_per_line, true},
                            {&keys});
    if (options.answers) push_answer_keys(machine.keyboard(), *options.answers);

    bool snapshot_taken = false;
    machine.set_leaving_graphics_hook([&] {
        take_snapshot(machine);
        snapshot_taken = true;
    });
    running = &machine;
    running_display = &display;
    int code = 0;
    try {
        VGAPAN();
    } catch (const pc::ProgramExit& exit) {
        code = exit.code;
    } catch (const std::exception& e) {
        page_failure(e.what());
        code = EXIT_HOST_FAILURE;
    }
    // A run that ended before the demo (a break in the dialogue) leaves what
    // there is at its end.
    if (!snapshot_taken) take_snapshot(machine);
    recording.end();
    running = nullptr;
    running_display = nullptr;
    return code;
}

const std::string& live_state() {
    static std::string json;
    if (!running) return snapshot.state;
    json = host::state_json(host::capture_state_dump(*running, host::program_view()));
    return json;
}

const std::vector<unsigned char>& live_vram() {
    static std::vector<unsigned char> bytes;
    if (!running) return snapshot.vram;
    bytes = host::vram_image(running->vga().memory());
    return bytes;
}

// The last graphics frame on the screen: while the demo runs, the adapter's;
// once it has ended, the one it ended with.
const pc::Frame* last_graphics_frame() {
    if (running) return running->vga().has_frame() ? &running->vga().last_frame() : nullptr;
    return snapshot.has_frame ? &snapshot.frame : nullptr;
}

} // namespace

extern "C" {

// A parameter of the address, decoded, as UTF-8 bytes and their count: a NUL
// within it is the parameter's, for the check to refuse.
EMSCRIPTEN_KEEPALIVE void vgapan_add_parameter(const char* name, int name_length, const char* value,
                                               int value_length) {
    parameters.emplace_back(std::string(name, static_cast<std::size_t>(name_length)),
                            std::string(value, static_cast<std::size_t>(value_length)));
}

// "" when the parameters are good, else what is wrong with the first bad one.
EMSCRIPTEN_KEEPALIVE const char* vgapan_check_parameters() {
    static std::string problem;
    problem.clear();
    if (auto parsed = web::parse_page_options(parameters, problem)) options = std::move(*parsed);
    return problem.c_str();
}

// Runs the program once; the page awaits its exit code.
EMSCRIPTEN_KEEPALIVE int vgapan_run() {
    return run_demo();
}

// The pel panning latch, switched while the demo runs (1: at each line, as
// panning=line; 0: once a frame); the next run starts with it too.
EMSCRIPTEN_KEEPALIVE void vgapan_set_panning(int per_line) {
    options.panning_per_line = per_line != 0;
    if (running) running->vga().set_panning_latch(host::panning_latch(options.panning_per_line));
}

EMSCRIPTEN_KEEPALIVE int vgapan_panning() {
    return options.panning_per_line ? 1 : 0;
}

// Record pressed: the recording starts with the next frame; pressed again
// (Stop recording), it ends and the page is given the file.
EMSCRIPTEN_KEEPALIVE void vgapan_record(int on) {
    if (on)
        recording.arm();
    else
        recording.end();
}

// The port log shown (1) or not (0): the trace records only while it is.
EMSCRIPTEN_KEEPALIVE void vgapan_set_port_log(int on) {
    port_log_on = on != 0;
    if (!running) return;
    running->trace().clear();
    running->trace().enabled = port_log_on;
}

// The port accesses before the frame presented last, a line each.
EMSCRIPTEN_KEEPALIVE const char* vgapan_port_log() {
    static std::string lines;
    lines = pc::port_log_lines(port_log_frame, port_log);
    return lines.c_str();
}

// The newest frame presented as RGBA bytes, for the canvas: null once the
// mode has changed or the run has ended.
EMSCRIPTEN_KEEPALIVE const std::uint32_t* vgapan_picture() {
    return running_display ? running_display->picture() : nullptr;
}

// The whole virtual screen at that frame, with `map`.
EMSCRIPTEN_KEEPALIVE const std::uint32_t* vgapan_map() {
    return running_display ? running_display->map_picture() : nullptr;
}

// Ctrl+Break: ends the program as the native console's break does.
EMSCRIPTEN_KEEPALIVE void vgapan_break() {
    pc::request_typed_break();
}

// The dialogue's answers as the address's `answers` writes them: all seven
// once the demo has begun.
EMSCRIPTEN_KEEPALIVE const char* vgapan_answers() {
    static std::string text;
    text = web::join_answers(answers.answers());
    return text.c_str();
}

EMSCRIPTEN_KEEPALIVE int vgapan_answer_count() {
    return static_cast<int>(answers.answers().size());
}

EMSCRIPTEN_KEEPALIVE const char* vgapan_state() {
    return live_state().c_str();
}

EMSCRIPTEN_KEEPALIVE const unsigned char* vgapan_vram() {
    const auto& bytes = live_vram();
    return bytes.empty() ? nullptr : bytes.data();
}

EMSCRIPTEN_KEEPALIVE int vgapan_vram_size() {
    return static_cast<int>(live_vram().size());
}

// The last graphics frame: its size (0 when there is none), its attribute
// indices one byte a pixel, and its palette as sixteen R, G, B triples.
EMSCRIPTEN_KEEPALIVE int vgapan_frame_width() {
    const pc::Frame* f = last_graphics_frame();
    return f ? f->width : 0;
}
EMSCRIPTEN_KEEPALIVE int vgapan_frame_height() {
    const pc::Frame* f = last_graphics_frame();
    return f ? f->height : 0;
}
EMSCRIPTEN_KEEPALIVE const std::uint8_t* vgapan_frame_indices() {
    const pc::Frame* f = last_graphics_frame();
    return f ? f->pixels.data() : nullptr;
}
EMSCRIPTEN_KEEPALIVE const std::uint8_t* vgapan_frame_palette() {
    static std::uint8_t rgb[48];
    const pc::Frame* f = last_graphics_frame();
    if (!f) return nullptr;
    for (std::size_t i = 0; i < 16; ++i) {
        rgb[3 * i] = f->palette[i].r;
        rgb[3 * i + 1] = f->palette[i].g;
        rgb[3 * i + 2] = f->palette[i].b;
    }
    return rgb;
}

} // extern "C"
