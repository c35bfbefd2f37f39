// Scan timing, input status 1, the once-per-frame latching of the start
// address and pel panning, and the scan-out of each finished frame.
#include "pc/vga_adapter.h"

#include "pc/planar_pixels.h"
#include "pc/vga_registers.h"

#include <algorithm>
#include <array>

namespace pc {

using namespace vga_reg;

namespace {

constexpr std::uint64_t DOT_CLOCK_25_HZ = 25'175'000;
constexpr std::uint64_t DOT_CLOCK_28_HZ = 28'322'000;

// Cells of the widest row the CRT controller can show (256 characters), with
// one more for the pixels that panning brings in.
constexpr int MAX_ROW_CELLS = 256 + 1;

} // namespace

void VgaAdapter::recompute_timing() {
    const std::uint8_t ov = crtc_[CRTC_OVERFLOW];
    const bool eight_dot = (core_.sequencer(SEQ_CLOCKING_MODE) & 0x01) != 0;
    const std::uint64_t char_dots = eight_dot ? 8 : 9;
    const std::uint64_t halved = (core_.sequencer(SEQ_CLOCKING_MODE) & 0x08) ? 2 : 1;
    const std::uint64_t dot_hz = ((misc_ >> 2) & 3) == 1 ? DOT_CLOCK_28_HZ : DOT_CLOCK_25_HZ;
    auto to_ticks = [&](std::uint64_t dots) {
        return (dots * DOT_CLOCK_25_HZ + dot_hz / 2) / dot_hz;
    };

    ScanTiming t;
    const std::uint64_t chars_per_line = crtc_[CRTC_HTOTAL] + 5u;
    const std::uint64_t chars_shown = crtc_[CRTC_HDISPLAY_END] + 1u;
    t.ticks_per_line = std::max<std::uint64_t>(1, to_ticks(chars_per_line * char_dots * halved));
    t.display_ticks =
        static_cast<int>(to_ticks(std::min(chars_shown, chars_per_line) * char_dots * halved));

    const int vtotal = crtc_[CRTC_VTOTAL] | (ov & 0x01) << 8 | (ov & 0x20) << 4;
    const int vdisplay_end = crtc_[CRTC_VDISPLAY_END] | (ov & 0x02) << 7 | (ov & 0x40) << 3;
    const int vretrace = crtc_[CRTC_VRETRACE_START] | (ov & 0x04) << 6 | (ov & 0x80) << 2;
    t.total_lines = vtotal + 2;
    t.display_lines = std::min(vdisplay_end + 1, t.total_lines);
    t.retrace_start = std::min(vretrace, t.total_lines - 1);
    // Retrace ends at the first line after its start whose low four bits
    // match Vertical Retrace End.
    int end = t.retrace_start + 1;
    while ((end & 0x0F) != (crtc_[CRTC_VRETRACE_END] & 0x0F)) ++end;
    t.retrace_end = std::min(end, t.total_lines);

    const int max_scan = (crtc_[CRTC_MAX_SCAN_LINE] & 0x1F) + 1;
    t.scan_lines_per_row = max_scan * ((crtc_[CRTC_MAX_SCAN_LINE] & 0x80) ? 2 : 1);
    t.visible_width = static_cast<int>(chars_shown * 8);
    t.visible_height = t.display_lines / t.scan_lines_per_row;

    const bool changed =
        t.ticks_per_line != timing_.ticks_per_line || t.total_lines != timing_.total_lines ||
        t.retrace_start != timing_.retrace_start || t.retrace_end != timing_.retrace_end;
    if (!changed) {
        timing_ = t;
        return;
    }
    // Where the beam is, by the timing it got there with.
    const std::uint64_t now = clock_.now_ticks();
    const Beam beam = beam_at(now);
    timing_ = t;
    schedule_from(now, beam);
}

VgaAdapter::Beam VgaAdapter::beam_at(std::uint64_t now) const {
    const std::uint64_t pos = (now - std::min(now, epoch_)) % timing_.frame_ticks();
    Beam b{static_cast<int>(pos / timing_.ticks_per_line),
           static_cast<int>(pos % timing_.ticks_per_line), false};
    b.in_retrace = b.line >= timing_.retrace_start && b.line < timing_.retrace_end;
    return b;
}

void VgaAdapter::schedule_from(std::uint64_t now, Beam beam) {
    // New timing changes when lines and frames end, not where the beam is:
    // the line counter goes on from the line it is on (wrapping at the new
    // total), and the frame's origin moves to match.
    const std::uint64_t line = timing_.ticks_per_line;
    const auto line_now = static_cast<std::uint64_t>(beam.line % timing_.total_lines);
    const std::uint64_t dot_now =
        std::min<std::uint64_t>(static_cast<std::uint64_t>(beam.dot), line - 1);
    epoch_ = now - std::min(now, line_now * line + dot_now);
    const std::uint64_t frame = timing_.frame_ticks();
    const std::uint64_t start = epoch_ + static_cast<std::uint64_t>(timing_.retrace_start) * line;
    const std::uint64_t end = epoch_ + static_cast<std::uint64_t>(timing_.retrace_end) * line;
    // Edges that fell due under the old timing and were not yet acted on
    // (no access since) are dropped: the registers they would have latched
    // are not what they were then.
    if (beam.in_retrace) {
        // In a retrace: it ends at the new end, or at once if that is past.
        frame_start_tick_ = epoch_;
        next_event_ = std::max(end, now);
        next_is_retrace_start_ = false;
    } else if (now < start) {
        frame_start_tick_ = epoch_;
        next_event_ = start;
        next_is_retrace_start_ = true;
    } else {
        // The line that starts this frame's retrace is behind the beam: the
        // counter starts a retrace only as it reaches that line, so the next
        // comes with the next frame.
        frame_start_tick_ = epoch_ + frame;
        next_event_ = frame_start_tick_ + static_cast<std::uint64_t>(timing_.retrace_start) * line;
        next_is_retrace_start_ = true;
    }
}

void VgaAdapter::restart_frame() {
    const std::uint64_t now = clock_.now_ticks();
    epoch_ = now;
    frame_start_tick_ = now;
    frame_number_ = 0;
    has_frame_ = false;
    latched_start_ = programmed_start_address();
    latched_pan_ = attr_[ATTR_PEL_PANNING] & 7;
    pan_at_frame_start_ = latched_pan_;
    pan_changes_.clear();
    note_access();
    next_event_ = now + static_cast<std::uint64_t>(timing_.retrace_start) * timing_.ticks_per_line;
    next_is_retrace_start_ = true;
}

void VgaAdapter::catch_up() {
    const std::uint64_t now = clock_.now_ticks();
    if (now < next_event_) return;
    const std::uint64_t frame = timing_.frame_ticks();
    // After a long stall of the host (a suspended process) only the last
    // frames are scanned out; the frame count still covers all of them.
    if (clock_.is_real_time() && now - next_event_ > 2 * frame) {
        const std::uint64_t skip = (now - next_event_) / frame - 1;
        next_event_ += skip * frame;
        frame_start_tick_ += skip * frame;
        frame_number_ += skip;
    }
    while (next_event_ <= now) {
        const std::uint64_t at = next_event_;
        if (next_is_retrace_start_) {
            on_retrace_start(at);
            next_event_ = frame_start_tick_ +
                          static_cast<std::uint64_t>(timing_.retrace_end) * timing_.ticks_per_line;
            next_is_retrace_start_ = false;
        } else {
            on_retrace_end(at);
            frame_start_tick_ += frame;
            next_event_ = frame_start_tick_ + static_cast<std::uint64_t>(timing_.retrace_start) *
                                                  timing_.ticks_per_line;
            next_is_retrace_start_ = true;
        }
    }
}

void VgaAdapter::on_retrace_start(std::uint64_t at) {
    scan_out(at);
    // The CRT controller takes up the start address once per frame, here.
    latched_start_ = programmed_start_address();
}

void VgaAdapter::on_retrace_end(std::uint64_t) {
    latched_pan_ = attr_[ATTR_PEL_PANNING] & 7;
}

std::uint8_t VgaAdapter::status_at(std::uint64_t now) const {
    const std::uint64_t frame = timing_.frame_ticks();
    const std::uint64_t pos = (now - std::min(now, epoch_)) % frame;
    const auto line = static_cast<int>(pos / timing_.ticks_per_line);
    const auto dot = static_cast<int>(pos % timing_.ticks_per_line);
    std::uint8_t status = 0;
    if (line >= timing_.retrace_start && line < timing_.retrace_end) status |= STATUS_VRETRACE;
    if (line >= timing_.display_lines || dot >= timing_.display_ticks)
        status |= STATUS_DISPLAY_INACTIVE;
    return status;
}

std::uint64_t VgaAdapter::next_vertical_edge(std::uint64_t now) const {
    // The edges that matter to a program waiting on the display: retrace
    // start, retrace end and the first displayed line of the next frame.
    const std::uint64_t frame = timing_.frame_ticks();
    const std::uint64_t base = epoch_ + (now - std::min(now, epoch_)) / frame * frame;
    const std::uint64_t line = timing_.ticks_per_line;
    const std::uint64_t edges[] = {
        base + static_cast<std::uint64_t>(timing_.retrace_start) * line,
        base + static_cast<std::uint64_t>(timing_.retrace_end) * line,
        base + frame,
    };
    for (const std::uint64_t e : edges)
        if (e > now) return e;
    return base + frame;
}

int VgaAdapter::current_line() {
    const std::uint64_t now = clock_.now_ticks();
    return static_cast<int>((now - std::min(now, epoch_)) % timing_.frame_ticks() /
                            timing_.ticks_per_line);
}

std::uint8_t VgaAdapter::status_now() {
    return status_at(clock_.now_ticks());
}

std::uint8_t VgaAdapter::read_status() {
    catch_up();
    std::uint64_t now = clock_.now_ticks();
    std::uint8_t status = status_at(now);
    set_poll_streak(poll_streak_ > 0 && status == last_status_ ? poll_streak_ + 1 : 1);
    if (poll_streak_ >= 3) {
        // A program polling in a loop would see nothing new before the next
        // edge: let emulated time reach it (a real clock sleeps, a virtual one
        // jumps), so the host never spins. The answer is the status at the
        // edge, even when the host woke a little late.
        const std::uint64_t edge = next_vertical_edge(now);
        clock_.wait_until(edge);
        catch_up();
        now = edge;
        status = status_at(now);
        set_poll_streak(1);
    }
    last_status_ = status;
    attr_flip_flop_data_ = false;
    return status;
}

template <typename PanForLine> void VgaAdapter::scan_rows(Frame& f, PanForLine pan_for_line) const {
    f.pixels.resize(static_cast<std::size_t>(f.width) * static_cast<std::size_t>(f.height));
    const int split_line = f.line_compare;
    const bool split_pans = (attr_[ATTR_MODE_CONTROL] & 0x20) == 0;
    // One more cell than the width for the pixels that panning brings in.
    const int cells_shown = f.width / 8 + 1;
    std::array<std::uint32_t, MAX_ROW_CELLS> wrapped{};
    for (int r = 0; r < f.height; ++r) {
        const int scan_line = r * f.scan_lines_per_row;
        std::uint16_t address;
        int pan = pan_for_line(scan_line);
        if (scan_line > split_line) {
            // Below the line compare the display restarts at address 0.
            const int rows_below = (scan_line - split_line - 1) / f.scan_lines_per_row;
            address = static_cast<std::uint16_t>(rows_below * f.bytes_per_line);
            if (!split_pans) pan = 0;
        } else {
            address = static_cast<std::uint16_t>(f.start_address + r * f.bytes_per_line);
        }
        const std::uint32_t* cells = core_.memory().cells.data() + address;
        if (address + cells_shown > static_cast<int>(PLANE_SIZE)) {
            // The display address wraps at 64 KiB within the row.
            for (int b = 0; b < cells_shown; ++b)
                wrapped[static_cast<std::size_t>(b)] =
                    core_.memory().cells[static_cast<std::uint16_t>(address + b)];
            cells = wrapped.data();
        }
        planar_to_indices(cells, pan, f.width,
                          f.pixels.data() +
                              static_cast<std::size_t>(r) * static_cast<std::size_t>(f.width));
    }
}

Frame VgaAdapter::picture_now() const {
    Frame f;
    f.width = timing_.visible_width;
    f.height = timing_.visible_height;
    f.scan_lines_per_row = timing_.scan_lines_per_row;
    f.palette = current_palette();
    f.mode = mode_number_;
    f.start_address = latched_start_;
    f.pel_panning = latched_pan_;
    f.bytes_per_line = bytes_per_line();
    f.line_compare = line_compare();
    scan_rows(f, [&](int) { return latched_pan_; });
    return f;
}

// Hands a display the frame; scans out its pixels when the display asks.
class VgaAdapter::FrameAtRetrace final : public PresentedFrame {
public:
    explicit FrameAtRetrace(VgaAdapter& vga) : vga_(vga) {}
    const FrameInfo& info() const override { return vga_.presented_; }
    const Frame& frame() const override {
        if (!scanned_) {
            vga_.scan_presented();
            scanned_ = true;
        }
        return vga_.frame_;
    }
    const VideoMemory& memory() const override { return vga_.core_.memory(); }

private:
    VgaAdapter& vga_;
    mutable bool scanned_ = false;
};

int VgaAdapter::presented_pan(int scan_line) const {
    if (panning_latch_ == PanningLatch::PerFrame) return latched_pan_;
    // Per-line latching applies each panning write from the next scan line.
    const std::uint64_t t =
        presented_start_tick_ + static_cast<std::uint64_t>(scan_line) * timing_.ticks_per_line;
    int pan = presented_initial_pan_;
    for (const PanChange& c : pan_changes_) {
        if (c.at >= t) break;
        pan = c.value;
    }
    return pan;
}

bool VgaAdapter::presented_pan_uniform() const {
    if (panning_latch_ == PanningLatch::PerFrame) return true;
    // A write before the first line sets the first line's value; one before
    // a later displayed line may change it.
    const int first = presented_pan(0);
    const std::uint64_t last_line =
        presented_start_tick_ +
        static_cast<std::uint64_t>(std::max(timing_.display_lines - 1, 0)) * timing_.ticks_per_line;
    for (const PanChange& c : pan_changes_) {
        if (c.at >= last_line) break;
        if (c.at >= presented_start_tick_ && c.value != first) return false;
    }
    return true;
}

void VgaAdapter::scan_presented() {
    static_cast<FrameInfo&>(frame_) = presented_;
    scan_rows(frame_, [this](int scan_line) { return presented_pan(scan_line); });
    has_frame_ = true;
}

void VgaAdapter::scan_out(std::uint64_t at) {
    presented_initial_pan_ = pan_at_frame_start_;
    presented_start_tick_ = frame_start_tick_;
    pan_at_frame_start_ = attr_[ATTR_PEL_PANNING] & 7;
    if (!graphics_mode()) {
        pan_changes_.clear();
        return;
    }

    FrameInfo& f = presented_;
    f.width = timing_.visible_width;
    f.height = timing_.visible_height;
    f.scan_lines_per_row = timing_.scan_lines_per_row;
    f.palette = current_palette();
    f.number = ++frame_number_;
    f.ticks = at;
    f.mode = mode_number_;
    f.start_address = latched_start_;
    f.pel_panning = presented_pan(0);
    f.bytes_per_line = bytes_per_line();
    f.line_compare = line_compare();
    f.panning_uniform = presented_pan_uniform();
    if (display_) {
        FrameAtRetrace frame(*this);
        display_->present(frame);
    }
    pan_changes_.clear();
}

} // namespace pc
