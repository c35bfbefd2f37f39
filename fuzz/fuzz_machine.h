// The headless PC the fuzz targets run the program on: virtual clock, no
// display, console text kept in a string, and the program's state reset.
#pragma once

#include "PROGRAMS/program.h"
#include "pc/clock.h"
#include "pc/console.h"
#include "pc/display.h"
#include "pc/machine.h"
#include "pc/program_exit.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace fuzz {

// A broken guarantee: report it and die, so that libFuzzer keeps the input.
[[noreturn]] inline void fail(const char* what, std::string_view detail = {}) {
    std::fprintf(stderr, "fuzz check failed: %s %.*s\n", what, static_cast<int>(detail.size()),
                 detail.data());
    std::abort();
}

inline void check(bool holds, const char* what, std::string_view detail = {}) {
    if (!holds) fail(what, detail);
}

class KeptOutput final : public pc::ConsoleOutput {
public:
    std::string text;
    int clears = 0;
    bool write(std::string_view s) override {
        text.append(s);
        return true;
    }
    bool clear_screen() override {
        ++clears;
        return true;
    }
};

// Counts what the keyboard asks of a key source, to bound a run's waiting.
class CountingKeys final : public pc::KeySource {
public:
    explicit CountingKeys(pc::KeySource& inner) : inner_(inner) {}
    void poll(std::deque<pc::Keystroke>& into, std::size_t room) override {
        ++calls;
        inner_.poll(into, room);
    }
    void wait(int timeout_ms) override {
        ++calls;
        inner_.wait(timeout_ms);
    }
    bool ended() const override { return inner_.ended(); }
    std::uint64_t calls = 0;

private:
    pc::KeySource& inner_;
};

struct FuzzMachine {
    pc::VirtualClock clock;
    pc::NullDisplay display;
    KeptOutput output;
    pc::Machine machine{clock, display, output};

    explicit FuzzMachine(std::uint64_t seed) {
        machine.bind();
        RESETPROGRAMSTATE();
        pc::clear_break();
        machine.set_fixed_seed(seed);
    }
    ~FuzzMachine() {
        RESETPROGRAMSTATE();
        pc::clear_break();
    }
    FuzzMachine(const FuzzMachine&) = delete;
    FuzzMachine& operator=(const FuzzMachine&) = delete;

    // The main sequence to its end; the exit code.
    int run_program() {
        try {
            VGAPAN();
        } catch (const pc::ProgramExit& exit) {
            return exit.code;
        }
        fail("the main sequence returned instead of ending the program");
    }
};

} // namespace fuzz
