// A headless PC for whole runs of the program: virtual clock, a display that
// records what was scanned out, keys typed into the keyboard buffer, and the
// picture and view as they stood when the demo left its graphics mode.
#pragma once

#include "PROGRAMS/demo.h"
#include "PROGRAMS/program.h"
#include "host/keys/frame_limit.h"
#include "pc/machine.h"
#include "pc/program_exit.h"
#include "support/test_machine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace test {

inline std::uint64_t memory_hash(const pc::VideoMemory& memory) {
    std::uint64_t hash = 14695981039346656037ULL; // FNV-1a over the cells
    for (const std::uint32_t cell : memory.cells) {
        hash ^= cell;
        hash *= 1099511628211ULL;
    }
    return hash;
}

struct PresentedFrame {
    std::uint64_t memory_hash = 0;
    std::uint16_t start_address = 0;
    int pel_panning = 0;
    int bytes_per_line = 0;
    std::uint8_t mode = 0;
};

class RecordingDisplay final : public pc::Display {
public:
    bool hash_memory = false;
    std::vector<PresentedFrame> frames;
    // Called for every frame whose number is a multiple of `ask_every`, with
    // the memory as it was at that retrace; the other frames' pixels are
    // never asked for.
    std::function<void(const pc::Frame&, const pc::VideoMemory&)> on_present;
    std::uint64_t ask_every = 1;

    void mode_changed(const pc::ModeInfo&) override {}
    void present(const pc::PresentedFrame& presented) override {
        const pc::FrameInfo& frame = presented.info();
        const pc::VideoMemory& memory = presented.memory();
        frames.push_back(PresentedFrame{hash_memory ? memory_hash(memory) : 0, frame.start_address,
                                        frame.pel_panning, frame.bytes_per_line, frame.mode});
        if (on_present && frame.number % ask_every == 0) on_present(presented.frame(), memory);
    }
};

// What stood when the program was about to return to text mode.
struct DemoEnd {
    pc::VideoMemory memory;
    std::uint8_t mode = 0;
    std::uint16_t start_address = 0;
    std::uint8_t pel_panning = 0;
    std::uint8_t offset_register = 0;
};

struct DemoMachine {
    pc::VirtualClock clock;
    RecordingDisplay display;
    CapturedOutput output;
    pc::Machine machine{clock, display, output};
    std::unique_ptr<DemoEnd> end;
    // The run's --frames, as the program gets it.
    std::optional<host::FrameLimitKeys> frame_limit;

    explicit DemoMachine(std::uint64_t seed = 1) {
        machine.bind();
        RESETPROGRAMSTATE();
        machine.set_fixed_seed(seed);
        machine.set_leaving_graphics_hook([this] {
            end = std::make_unique<DemoEnd>();
            end->memory = machine.vga().memory();
            end->mode = machine.video_mode();
            end->start_address = machine.vga().programmed_start_address();
            end->pel_panning = machine.vga().attribute(0x13);
            end->offset_register = machine.vga().crtc(0x13);
        });
    }
    ~DemoMachine() { RESETPROGRAMSTATE(); }
    DemoMachine(const DemoMachine&) = delete;
    DemoMachine& operator=(const DemoMachine&) = delete;

    // Keys with a character code; "\r" is Enter.
    void type(std::string_view keys) {
        for (const char c : keys)
            machine.keyboard().push(pc::Keystroke{static_cast<std::uint8_t>(c), 0});
    }
    // A key without a character code.
    void type_extended(std::uint8_t scan) { machine.keyboard().push(pc::Keystroke{0, scan}); }
    // The seven answers, each ended by Enter (traces is a single key).
    void answer(std::string_view step, std::string_view width, std::string_view height,
                std::string_view sections, std::string_view slugs, char traces,
                std::string_view mode) {
        for (const std::string_view a : {step, width, height, sections, slugs}) {
            type(a);
            type("\r");
        }
        type(std::string_view(&traces, 1));
        type(mode);
        type("\r");
    }

    // Runs the main sequence for `frames` frames; the exit code.
    int run(std::uint64_t frames) {
        if (frame_limit)
            *frame_limit = host::FrameLimitKeys(frames);
        else
            machine.keyboard().add_source(frame_limit.emplace(frames));
        try {
            VGAPAN();
        } catch (const pc::ProgramExit& exit) {
            return exit.code;
        }
        ADD_FAILURE() << "the main sequence returned instead of ending the program";
        return -1;
    }

    std::uint64_t frames_run() { return machine.keyboard().negative_key_tests(); }
};

// Colour of pixel (x, y) of a virtual screen `bytes_per_line` wide.
inline int pixel(const pc::VideoMemory& memory, int bytes_per_line, int x, int y) {
    return memory.pixel(0, bytes_per_line, x, y);
}

} // namespace test
