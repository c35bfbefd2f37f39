// Helpers for the VGA routine tests: a decoder that turns the I/O trace of a
// drawing call into Bit Mask writes and read-modify-writes, a reader for the
// pixels in video memory, and a check of the graphics resting state.
#pragma once

#include "pc/io_trace.h"
#include "pc/vga_adapter.h"
#include "pc/video_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <set>
#include <utility>
#include <vector>

namespace lines {

using Trace = std::vector<pc::TraceEntry>;
using Pixel = std::pair<int, int>; // (x, y)
using Pixels = std::set<Pixel>;

// One step of a line's drawing: a Bit Mask write (16-bit OUT of xx08h to 3CEh)
// or a read-modify-write of one byte (a read and then a write of the same
// offset). Anything else decodes as Other, so that it fails a comparison.
struct Op {
    enum Kind : char { Mask = 'M', Rmw = 'U', Other = '?' };
    Kind kind;
    std::uint16_t value; // the mask, or the offset
    bool operator==(const Op&) const = default;
};

inline Op mask(std::uint8_t m) {
    return {Op::Mask, m};
}
inline Op rmw(std::uint16_t offset) {
    return {Op::Rmw, offset};
}

inline std::ostream& operator<<(std::ostream& os, const Op& op) {
    return os << static_cast<char>(op.kind) << std::hex << op.value << std::dec;
}

inline pc::TraceEntry gc_word(std::uint8_t index, std::uint8_t value) {
    return {pc::Access::PortOutWord, 0x3CE, static_cast<std::uint16_t>(value << 8 | index)};
}

inline std::vector<Op> decode_ops(const Trace& t, std::size_t begin, std::size_t end) {
    std::vector<Op> ops;
    for (std::size_t i = begin; i < end; ++i) {
        const pc::TraceEntry& e = t[i];
        if (e.access == pc::Access::PortOutWord && e.address == 0x3CE && (e.value & 0xFF) == 0x08) {
            ops.push_back(mask(static_cast<std::uint8_t>(e.value >> 8)));
        } else if (e.access == pc::Access::MemRead && i + 1 < end &&
                   t[i + 1].access == pc::Access::MemWrite && t[i + 1].address == e.address) {
            ops.push_back(rmw(e.address));
            ++i;
        } else {
            ops.push_back({Op::Other, static_cast<std::uint16_t>(i)});
        }
    }
    return ops;
}

// The trace of one LINE call: Set/Reset := colour, Enable Set/Reset := 0Fh,
// Function := 00h, the drawing, then 0000h, 0001h, 0003h, FF08h. Returns the
// drawing between the two, decoded.
inline std::vector<Op> line_ops(const Trace& t, std::uint8_t colour) {
    const Trace head{gc_word(0x00, colour), gc_word(0x01, 0x0F), gc_word(0x03, 0x00)};
    const Trace tail{gc_word(0x00, 0x00), gc_word(0x01, 0x00), gc_word(0x03, 0x00),
                     gc_word(0x08, 0xFF)};
    if (t.size() < head.size() + tail.size()) {
        ADD_FAILURE() << "trace too short: " << t.size() << " entries";
        return {};
    }
    EXPECT_EQ(Trace(t.begin(), t.begin() + 3), head);
    EXPECT_EQ(Trace(t.end() - 4, t.end()), tail);
    return decode_ops(t, head.size(), t.size() - tail.size());
}

// Every write to video memory directly follows a read of the same offset.
inline void expect_writes_after_reads(const Trace& t) {
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i].access != pc::Access::MemWrite) continue;
        ASSERT_GT(i, 0u);
        EXPECT_EQ(t[i - 1].access, pc::Access::MemRead) << "write at trace entry " << i;
        EXPECT_EQ(t[i - 1].address, t[i].address) << "write at trace entry " << i;
    }
}

inline void expect_resting_state(const pc::VgaAdapter& vga) {
    EXPECT_EQ(vga.graphics(0x00), 0x00) << "Set/Reset";
    EXPECT_EQ(vga.graphics(0x01), 0x00) << "Enable Set/Reset";
    EXPECT_EQ(vga.graphics(0x03), 0x00) << "Data Rotate/Function Select";
    EXPECT_EQ(vga.graphics(0x05), 0x00) << "Mode";
    EXPECT_EQ(vga.graphics(0x08), 0xFF) << "Bit Mask";
    EXPECT_EQ(vga.sequencer(0x02), 0x0F) << "Map Mask";
}

// Every pixel that is not colour 0 in the whole of video memory, read as a
// screen `bytes_per_line` wide from offset 0, with its colour.
inline std::map<Pixel, int> coloured_pixels(const pc::VideoMemory& m, int bytes_per_line) {
    std::map<Pixel, int> found;
    for (std::size_t offset = 0; offset < pc::PLANE_SIZE; ++offset) {
        if (m.cells[offset] == 0) continue;
        const int row = static_cast<int>(offset) / bytes_per_line;
        const int column = static_cast<int>(offset) % bytes_per_line;
        for (int bit = 0; bit < 8; ++bit) {
            const int x = column * 8 + bit;
            const int c = m.pixel(0, bytes_per_line, x, row);
            if (c != 0) found[{x, row}] = c;
        }
    }
    return found;
}

inline std::map<Pixel, int> all_of_colour(const Pixels& pixels, int colour) {
    std::map<Pixel, int> m;
    for (const Pixel& p : pixels) m[p] = colour;
    return m;
}

// Puts a pixel straight into video memory, as a reference for the routines.
inline void set_pixel(pc::VideoMemory& m, int bytes_per_line, int x, int y, int colour) {
    const auto offset = static_cast<std::uint16_t>(y * bytes_per_line + x / 8);
    const int bit = 7 - (x & 7);
    for (int p = 0; p < 4; ++p) {
        const auto old = m.plane(p, offset);
        const auto value = ((colour >> p) & 1) ? (old | 1 << bit) : (old & ~(1 << bit));
        m.set_plane(p, offset, static_cast<std::uint8_t>(value));
    }
}

} // namespace lines
