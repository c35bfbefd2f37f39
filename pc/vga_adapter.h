// The VGA adapter: video memory with its latches, the sequencer, graphics
// controller, CRT controller, attribute controller and DAC register files,
// input status 1 from the scan timing, and the scan-out of each frame.
#pragma once

#include "pc/clock.h"
#include "pc/display.h"
#include "pc/displayed_screen.h"
#include "pc/frame.h"
#include "pc/vga_core.h"
#include "pc/vga_registers.h"
#include "pc/vga_timing.h"
#include "pc/video_memory.h"

#include <array>
#include <cstdint>
#include <vector>

namespace pc {

// When a new Horizontal Pel Panning value reaches the screen.
enum class PanningLatch {
    PerFrame, // at the end of vertical retrace, with the start address of that frame
    PerLine,  // from the next scan line, as many real cards did
};

class VgaAdapter {
public:
    explicit VgaAdapter(Clock& clock);

    std::uint8_t read_port(std::uint16_t port);
    void write_port(std::uint16_t port, std::uint8_t value);
    std::uint8_t read_memory(std::uint16_t offset) {
        note_access();
        return core_.read(offset);
    }
    void write_memory(std::uint16_t offset, std::uint8_t value) {
        note_access();
        core_.write(offset, value);
    }

    // The registers, latches and memory that the program's commonest
    // accesses reach inline (see pc/pc.h).
    VgaCore& core() { return core_; }

    void set_display(Display* display) { display_ = display; }
    void set_panning_latch(PanningLatch latch) { panning_latch_ = latch; }
    // The BIOS mode number, set by the BIOS mode set: the one place the
    // machine keeps it; each frame carries it for the back-ends.
    void set_mode_number(std::uint8_t mode) { mode_number_ = mode; }
    std::uint8_t mode_number() const { return mode_number_; }

    // Used by the BIOS mode set: the frame starts afresh at the first
    // displayed line, now.
    void restart_frame();
    VideoMemory& memory() { return core_.memory(); }
    const VideoMemory& memory() const { return core_.memory(); }

    // Register files as they stand (for the BIOS, tests and the host).
    std::uint8_t sequencer(int index) const { return core_.sequencer(index); }
    std::uint8_t graphics(int index) const { return core_.graphics(index); }
    std::uint8_t crtc(int index) const { return crtc_[index & 31]; }
    std::uint8_t attribute(int index) const { return attr_[index & 31]; }
    std::uint8_t misc_output() const { return misc_; }
    std::uint8_t attribute_index() const { return attr_index_; }
    bool attribute_flip_flop_data() const { return attr_flip_flop_data_; }
    bool display_enabled() const { return attr_pas_; }
    std::uint32_t latches() const { return core_.latches(); }
    std::array<std::uint8_t, 3> dac_entry(int index) const { return dac_[index & 255]; }
    bool graphics_mode() const { return (attr_[0x10] & 1) != 0; }
    std::uint16_t programmed_start_address() const;
    // The view the CRT controller scans out now.
    std::uint16_t latched_start_address() const { return latched_start_; }
    int latched_pel_panning() const { return latched_pan_; }
    int bytes_per_line() const;
    int line_compare() const;
    // Mode, geometry, view and virtual screen, all from the registers.
    DisplayedScreen displayed() const;
    // The picture the current view shows in memory as it stands now: what
    // the next scan-out would give if nothing changed (for a screenshot
    // taken before any frame was scanned out).
    Frame picture_now() const;

    const ScanTiming& timing() const { return timing_; }
    // Processes the retrace edges that emulated time has passed.
    void catch_up();
    // The scan line being displayed now (0 = first displayed line).
    int current_line();
    // Status as input status register 1 would read now, without side effects.
    std::uint8_t status_now();

    std::uint64_t frames_scanned() const { return frame_number_; }
    // The last frame whose pixels someone asked for since the mode was set
    // (see PresentedFrame), and whether there is one.
    const Frame& last_frame() const { return frame_; }
    bool has_frame() const { return has_frame_; }
    Palette16 current_palette() const;

private:
    std::uint8_t read_status();
    void write_crtc(std::uint8_t index, std::uint8_t value);
    void write_attribute(std::uint8_t value);
    void recompute_timing();
    // Where the beam is: scan line of the frame, tick within the line, and
    // whether that line is in the vertical retrace.
    struct Beam {
        int line = 0;
        int dot = 0;
        bool in_retrace = false;
    };
    Beam beam_at(std::uint64_t now) const;
    void schedule_from(std::uint64_t now, Beam beam);
    void on_retrace_start(std::uint64_t at);
    void on_retrace_end(std::uint64_t at);
    void scan_out(std::uint64_t at);
    // The pixels of the frame being presented, into frame_.
    void scan_presented();
    // The pel panning of a scan line of the frame being presented.
    int presented_pan(int scan_line) const;
    bool presented_pan_uniform() const;
    // The rows of `f` (its geometry and view set) from memory; `pan_for_line`
    // gives the pel panning of each scan line.
    template <typename PanForLine> void scan_rows(Frame& f, PanForLine pan_for_line) const;
    class FrameAtRetrace;
    std::uint8_t status_at(std::uint64_t now) const;
    std::uint64_t next_vertical_edge(std::uint64_t now) const;
    bool crtc_port(std::uint16_t port, std::uint16_t colour_port) const;
    // Status reads in a row with no other access between them: a polling
    // loop, whose time the adapter lets reach the next edge rather than spin.
    // While a count runs the core takes no access inline, so every access
    // that ends it comes here.
    void set_poll_streak(int n) {
        poll_streak_ = n;
        core_.set_polling(n > 0);
    }
    void note_access() { set_poll_streak(0); }

    Clock& clock_;
    Display* display_ = nullptr;
    PanningLatch panning_latch_ = PanningLatch::PerFrame;

    // Graphics controller, sequencer, latches and memory.
    VgaCore core_;

    std::uint8_t misc_ = 0x63;
    std::uint8_t crtc_index_ = 0;
    std::array<std::uint8_t, 32> crtc_{};
    std::uint8_t attr_index_ = 0;
    bool attr_pas_ = false;
    bool attr_flip_flop_data_ = false;
    std::array<std::uint8_t, 32> attr_{};
    std::uint8_t feature_control_ = 0;
    std::array<std::array<std::uint8_t, 3>, 256> dac_{};
    std::uint8_t dac_write_index_ = 0;
    std::uint8_t dac_read_index_ = 0;
    int dac_component_ = 0;
    int dac_read_component_ = 0;
    std::uint8_t dac_mask_ = 0xFF;
    std::uint8_t dac_state_ = 0;

    ScanTiming timing_;
    bool started_ = false; // the first frame has begun (construction is over)
    std::uint64_t epoch_ =
        0; // tick at which the current frame's line 0 began, or earlier by whole frames
    std::uint64_t next_event_ = 0; // tick of the next retrace edge to process
    bool next_is_retrace_start_ = true;
    std::uint16_t latched_start_ = 0;
    int latched_pan_ = 0;
    // Pel panning writes of the frame being displayed, for per-line latching.
    struct PanChange {
        std::uint64_t at;
        int value;
    };
    std::vector<PanChange> pan_changes_;
    int pan_at_frame_start_ = 0;
    std::uint64_t frame_start_tick_ = 0;

    // Polling: consecutive status reads that saw the same value.
    std::uint8_t last_status_ = 0;
    int poll_streak_ = 0;

    std::uint8_t mode_number_ = 3;
    // The frame being presented: its registers, and where its panning
    // started, for a scan-out on request.
    FrameInfo presented_;
    int presented_initial_pan_ = 0;
    std::uint64_t presented_start_tick_ = 0;
    Frame frame_;
    bool has_frame_ = false;
    std::uint64_t frame_number_ = 0;
};

} // namespace pc
