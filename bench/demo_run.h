// The demo set up as the main sequence sets it up, on a machine of its own,
// and its frames one at a time: the same routines the demo loop runs.
#pragma once

#include "support/test_machine.h"

#include "PROGRAMS/demo.h"
#include "PROGRAMS/demo_loop.h"
#include "PROGRAMS/dialogue.h"
#include "PROGRAMS/program.h"
#include "PROGRAMS/slugs.h"
#include "host/keys/frame_limit.h"
#include "pc/pc.h"
#include "vga/vga.h"

#include <cstdint>
#include <optional>
#include <string>

namespace bench {

class DemoRun {
public:
    // `slugs` slugs in `mode`, seeded with `seed`, after `warm_up` frames of
    // the demo loop itself (trails full, slugs spread). The slug size is the
    // width and height answers, semi-axes in pixels; empty for the defaults.
    DemoRun(std::uint8_t mode, int slugs, std::uint64_t seed = 1, std::uint64_t warm_up = 200,
            const std::string& width = "", const std::string& height = "") {
        RESETPROGRAMSTATE();
        machine_.machine.set_fixed_seed(seed);
        pc::randomize();
        // The answers as the dialogue leaves them: all defaults but the slugs
        // and their size.
        SLUGS = std::to_string(slugs);
        SIZEXS = width;
        SIZEYS = height;
        CONVERTANSWERS();
        SCREENMODE = mode;
        SETGEOMETRY();
        SETMODE(SCREENMODE);
        SETLINELENGTH(BYTESPERLINE);
        SETVIEWPOSITION(0, 0);
        machine_.machine.keyboard().add_source(warm_up_.emplace(warm_up));
        ELLIPSEDEMO();
    }
    ~DemoRun() { RESETPROGRAMSTATE(); }
    DemoRun(const DemoRun&) = delete;
    DemoRun& operator=(const DemoRun&) = delete;

    test::TestMachine& machine() { return machine_; }

    // The frame up to the view: contacts, then every slug erased and drawn.
    static void draw_slugs() {
        FINDCOLLISIONS();
        for (std::int16_t I = 1; I <= BALLPTR; ++I) {
            ERASEBALL(I);
            DRAWBALL(I);
        }
    }

    // The window centred on slug 1 as far as the virtual screen allows, as
    // the demo loop computes it.
    static XYREC view() {
        std::int16_t VIEWX = WRAP16(BALLS[1].X - SCRNX / 2);
        if (VIEWX < 0) VIEWX = 0;
        std::int16_t VIEWY = WRAP16(BALLS[1].Y - SCRNY / 2);
        if (VIEWY < 0) VIEWY = 0;
        const std::int16_t LASTVIEWX = WRAP16(XMAX - SCRNX + 1);
        const std::int16_t LASTVIEWY = WRAP16(YMAX - SCRNY + 1);
        if (VIEWX > LASTVIEWX) VIEWX = LASTVIEWX;
        if (VIEWY > LASTVIEWY) VIEWY = LASTVIEWY;
        return {VIEWX, VIEWY};
    }

    // The end of the frame: the draw that decides on the diagonals, and the
    // diagonals themselves on every tenth frame (the demo draws them when
    // that draw is 0, one frame in ten on average).
    void diagonals() {
        (void)pc::random(10);
        if (++frames_ % 10 == 0) {
            LINE(0, 0, XMAX, YMAX, 15);
            LINE(XMAX, 0, 0, YMAX, 15);
        }
    }

    // One whole frame as the demo loop runs it, the wait for the retrace in
    // SETVIEWPOSITION included.
    void frame() {
        draw_slugs();
        const XYREC v = view();
        SETVIEWPOSITION(v.X, v.Y);
        diagonals();
    }

    // Polls input status 1 until the vertical retrace has begun, as the first
    // half of SETVIEWPOSITION's wait does: emulated time reaches the retrace
    // and the adapter scans out the frame there.
    void reach_retrace() {
        while ((machine_.machine.in(0x3DA) & 0x08) == 0) {}
    }

private:
    std::optional<host::FrameLimitKeys> warm_up_; // outlives the machine's use of it
    test::TestMachine machine_;
    std::uint64_t frames_ = 0;
};

} // namespace bench
