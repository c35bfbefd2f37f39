// The VGA's register files and I/O ports.
#include "pc/vga_adapter.h"

#include "pc/vga_registers.h"

namespace pc {

using namespace vga_reg;

// Decodes the adapter's port reads and writes and holds the rules for storing them. The CRTC and
// status 1 addresses are tested first because they move with Misc Output; the fixed ports follow
// in a switch. Sequencer and graphics controller accesses pass to core_, while CRTC, attribute and
// DAC values live in this class. A register that shapes the scan timing is stored first and
// recompute_timing() called after, whereas start address and panning writes call catch_up() before
// storing. Every port access except a status 1 read ends the polling count through note_access().
VgaAdapter::VgaAdapter(Clock& clock) : clock_(clock) {
    recompute_timing();
    restart_frame();
}

bool VgaAdapter::crtc_port(std::uint16_t port, std::uint16_t colour_port) const {
    // Misc Output bit 0 selects the colour (3Dxh) or monochrome (3Bxh) addresses.
    const bool colour = (misc_ & 1) != 0;
    // The monochrome set lies 20h lower: 3D4h becomes 3B4h and 3DAh becomes 3BAh. Addresses of the
    // set not selected match nothing, so they read FFh and ignore writes.
    return port == (colour ? colour_port : static_cast<std::uint16_t>(colour_port - 0x20));
}

std::uint16_t VgaAdapter::programmed_start_address() const {
    return static_cast<std::uint16_t>(crtc_[CRTC_START_HIGH] << 8 | crtc_[CRTC_START_LOW]);
}

int VgaAdapter::bytes_per_line() const {
    // The Offset register counts in units of twice the memory address size:
    // bytes in byte mode, words in word mode, double words in dword mode.
    int unit = 4;
    // The double word bit is tested first, so it wins when both bits are set. An Offset of 40
    // gives 80 bytes in byte mode, 160 in word mode and 320 in double word mode.
    if (crtc_[CRTC_UNDERLINE] & 0x40)
        unit = 8;
    else if (crtc_[CRTC_MODE_CONTROL] & 0x40)
        unit = 2;
    return crtc_[CRTC_OFFSET] * unit;
}

int VgaAdapter::line_compare() const {
    return crtc_[CRTC_LINE_COMPARE] | (crtc_[CRTC_OVERFLOW] & 0x10) << 4 |
           (crtc_[CRTC_MAX_SCAN_LINE] & 0x40) << 3;
}

DisplayedScreen VgaAdapter::displayed() const {
    DisplayedScreen s;
    s.mode = mode_number_;
    s.graphics = graphics_mode();
    s.width = timing_.visible_width;
    s.height = timing_.visible_height;
    s.scan_lines_per_row = timing_.scan_lines_per_row;
    s.bytes_per_line = bytes_per_line();
    s.start_address = programmed_start_address();
    s.pel_panning = attr_[ATTR_PEL_PANNING] & 7;
    s.latched_start_address = latched_start_;
    s.latched_pel_panning = latched_pan_;
    s.line_compare = line_compare();
    s.virtual_screen = virtual_screen_at(s.bytes_per_line);
    return s;
}

std::uint8_t VgaAdapter::read_port(std::uint16_t port) {
    // This must come before note_access(), which zeroes the streak; otherwise a polling loop would
    // never build up a count.
    if (crtc_port(port, STATUS_1_COLOUR)) return read_status();
    note_access();
    if (crtc_port(port, CRTC_INDEX_COLOUR)) return crtc_index_;
    if (crtc_port(port, CRTC_DATA_COLOUR))
        return crtc_index_ < CRTC_COUNT ? crtc_[crtc_index_] : 0xFF;
    switch (port) {
    case ATTR_INDEX:
        return static_cast<std::uint8_t>(attr_index_ | (attr_pas_ ? ATTR_PALETTE_SOURCE : 0));
    case ATTR_DATA_READ:
        return attr_index_ < ATTR_COUNT ? attr_[attr_index_] : 0;
    case INPUT_STATUS_0:
        return 0x10; // switch sense: a colour monitor is attached
    case SUBSYSTEM_ENABLE:
        return 0x01;
    case SEQ_INDEX:
        return core_.seq_index();
    case SEQ_DATA:
        return core_.read_seq_data();
    case DAC_MASK:
        return dac_mask_;
    case DAC_READ_INDEX:
        return dac_state_;
    case DAC_WRITE_INDEX:
        return dac_write_index_;
    case DAC_DATA: {
        const std::uint8_t v = dac_[dac_read_index_][static_cast<std::size_t>(dac_read_component_)];
        // The index moves on only after the third component and wraps from 255 to 0, being eight
        // bits wide.
        if (++dac_read_component_ == 3) {
            dac_read_component_ = 0;
            ++dac_read_index_;
        }
        return v;
    }
    case FEATURE_READ:
        return feature_control_;
    case MISC_READ:
        return misc_;
    case GC_INDEX:
        return core_.gc_index();
    case GC_DATA:
        return core_.read_gc_data();
    default:
        return 0xFF; // nothing answers: the bus floats high
    }
}

void VgaAdapter::write_port(std::uint16_t port, std::uint8_t value) {
    note_access();
    if (crtc_port(port, CRTC_INDEX_COLOUR)) {
        // Five bits are kept, so 19h to 1Fh can be selected but have no register: their data reads
        // as FFh and writes are dropped.
        crtc_index_ = value & 0x1F;
        return;
    }
    if (crtc_port(port, CRTC_DATA_COLOUR)) {
        write_crtc(crtc_index_, value);
        return;
    }
    if (crtc_port(port, STATUS_1_COLOUR)) {
        feature_control_ = value;
        return;
    }
    switch (port) {
    case ATTR_INDEX:
        write_attribute(value);
        break;
    case MISC_WRITE:
        misc_ = value;
        recompute_timing();
        break;
    case SEQ_INDEX:
        core_.write_seq_index(value);
        break;
    case SEQ_DATA:
        core_.write_seq_data(value);
        // The core already holds the new value here, so the timing is worked out from it.
        if (seq_write_retimes(core_.seq_index())) recompute_timing();
        break;
    case GC_INDEX:
        core_.write_gc_index(value);
        break;
    case GC_DATA:
        core_.write_gc_data(value);
        break;
    case DAC_MASK:
        dac_mask_ = value;
        break;
    case DAC_READ_INDEX:
        dac_read_index_ = value;
        // Reads and writes keep separate indexes and component counters, so setting one address
        // leaves a half-finished triple on the other side intact.
        dac_read_component_ = 0;
        dac_state_ = 0x03;
        break;
    case DAC_WRITE_INDEX:
        dac_write_index_ = value;
        dac_component_ = 0;
        dac_state_ = 0x00;
        break;
    case DAC_DATA:
        dac_[dac_write_index_][static_cast<std::size_t>(dac_component_)] = value & 0x3F;
        if (++dac_component_ == 3) {
            dac_component_ = 0;
            ++dac_write_index_;
        }
        break;
    default:
        break;
    }
}

void VgaAdapter::write_crtc(std::uint8_t index, std::uint8_t value) {
    if (index >= CRTC_COUNT) return;
    // Vertical Retrace End bit 7 write-protects indexes 0 to 7, except the
    // line compare bit of the overflow register.
    if ((crtc_[CRTC_VRETRACE_END] & 0x80) && index <= CRTC_OVERFLOW) {
        // Index 11h is itself outside the protected range, so a program can still clear the lock.
        // With 1Fh stored here, a locked write of 00h leaves 0Fh.
        if (index == CRTC_OVERFLOW)
            crtc_[index] = static_cast<std::uint8_t>((crtc_[index] & ~0x10) | (value & 0x10));
        return;
    }
    // Retrace edges that have already passed must be processed while the old start address is
    // still in place.
    if (index == CRTC_START_HIGH || index == CRTC_START_LOW) catch_up();
    crtc_[index] = value;
    switch (index) {
    case CRTC_HTOTAL:
    case CRTC_HDISPLAY_END:
    case CRTC_VTOTAL:
    case CRTC_OVERFLOW:
    case CRTC_MAX_SCAN_LINE:
    case CRTC_VRETRACE_START:
    case CRTC_VRETRACE_END:
    case CRTC_VDISPLAY_END:
        recompute_timing();
        break;
    default:
        break;
    }
}

void VgaAdapter::write_attribute(std::uint8_t value) {
    if (!attr_flip_flop_data_) {
        attr_index_ = value & 0x1F;
        attr_pas_ = (value & ATTR_PALETTE_SOURCE) != 0;
        attr_flip_flop_data_ = true;
        return;
    }
    // The flip-flop returns to index before any of the early exits, so a data byte that is refused
    // still uses up its turn.
    attr_flip_flop_data_ = false;
    const std::uint8_t index = attr_index_;
    if (index < 0x10) {
        // The internal palette can be loaded only while the display reads none of it.
        if (!attr_pas_) attr_[index] = value & 0x3F;
        return;
    }
    if (index >= ATTR_COUNT) return;
    if (index == ATTR_PEL_PANNING) {
        // Passed edges are handled before the change is queued with its tick, which keeps the new
        // value out of frames that ended earlier.
        catch_up();
        pan_changes_.push_back({clock_.now_ticks(), value & 7});
    }
    attr_[index] = value;
}

Palette16 VgaAdapter::current_palette() const {
    Palette16 palette{};
    auto dac_colour = [this](int dac_index) {
        const auto& e = dac_[static_cast<std::size_t>(dac_index & dac_mask_)];
        // Widens six bits to eight by repeating the top bits below, so 63 becomes 255 and 32
        // becomes 130.
        auto to8 = [](std::uint8_t v) { return static_cast<std::uint8_t>((v << 2) | (v >> 4)); };
        return Rgb{to8(e[0]), to8(e[1]), to8(e[2])};
    };
    const std::uint8_t select = attr_[ATTR_COLOR_SELECT];
    auto attribute_to_dac = [&](std::uint8_t colour) {
        int index = colour & 0x3F;
        // Mode Control bit 7 takes index bits 4 and 5 from Color Select instead of the palette
        // entry; bits 6 and 7 come from Color Select either way. Entry 25h with Color Select 05h
        // gives 55h when the bit is set and 65h when clear.
        if (attr_[ATTR_MODE_CONTROL] & 0x80) index = (colour & 0x0F) | ((select & 0x03) << 4);
        return index | ((select & 0x0C) << 4);
    };
    for (int v = 0; v < 16; ++v) {
        if (!attr_pas_) {
            // With the palette address source clear the screen shows only the overscan colour.
            palette[static_cast<std::size_t>(v)] =
                dac_colour(attribute_to_dac(attr_[ATTR_OVERSCAN]));
        } else {
            // Disabled planes count as zero before the palette lookup: with Plane Enable 07h,
            // pixel value 12 uses entry 4.
            const int masked = v & attr_[ATTR_PLANE_ENABLE] & 0x0F;
            palette[static_cast<std::size_t>(v)] =
                dac_colour(attribute_to_dac(attr_[static_cast<std::size_t>(masked)]));
        }
    }
    return palette;
}

} // namespace pc
