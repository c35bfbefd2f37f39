// What the drawing routines put on the virtual screen, read back from the
// I/O trace as horizontal runs of one colour, and those runs written straight
// into a plain buffer of one byte per pixel: the cost the same drawing has
// with no VGA model at all.
#pragma once

#include "pc/io_trace.h"

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

namespace bench {

struct PixelRun {
    std::uint32_t first; // y * width + x of the leftmost pixel
    std::uint16_t length;
    std::uint8_t colour;
};

// The pixels the traced memory writes set, in the order written, on a
// virtual screen `bytes_per_line` bytes (8 * bytes_per_line pixels) wide.
// The writes are those of the program's routines: write mode 0 with every
// plane's Set/Reset enabled (LINE) or write mode 2 (PSET), through the Bit
// Mask; adjacent pixels of one colour on one row join into one run.
inline std::vector<PixelRun> runs_from_trace(const std::vector<pc::TraceEntry>& entries,
                                             int bytes_per_line) {
    constexpr std::uint16_t GC_INDEX = 0x3CE;
    constexpr std::uint16_t GC_DATA = 0x3CF;
    std::uint8_t index = 0;
    std::uint8_t gc[16] = {};
    gc[8] = 0xFF;
    std::vector<PixelRun> runs;
    for (const pc::TraceEntry& e : entries) {
        switch (e.access) {
        case pc::Access::PortOut:
            if (e.address == GC_INDEX) index = e.value & 0x0F;
            if (e.address == GC_DATA) gc[index] = static_cast<std::uint8_t>(e.value);
            break;
        case pc::Access::PortOutWord:
            if (e.address == GC_INDEX) {
                index = e.value & 0x0F;
                gc[index] = static_cast<std::uint8_t>(e.value >> 8);
            }
            break;
        case pc::Access::MemWrite: {
            const int mode = gc[5] & 3;
            std::uint8_t colour = 0;
            if (mode == 0 && (gc[1] & 0x0F) == 0x0F) {
                colour = gc[0] & 0x0F;
            } else if (mode == 2) {
                colour = e.value & 0x0F;
            } else {
                break;
            }
            const std::uint32_t row = e.address / static_cast<std::uint32_t>(bytes_per_line);
            const std::uint32_t byte = e.address % static_cast<std::uint32_t>(bytes_per_line);
            for (int bit = 7; bit >= 0; --bit) {
                if (!(gc[8] & (1u << bit))) continue;
                const std::uint32_t pixel = row * 8u * static_cast<std::uint32_t>(bytes_per_line) +
                                            byte * 8u + static_cast<std::uint32_t>(7 - bit);
                if (!runs.empty() && runs.back().colour == colour &&
                    runs.back().first + runs.back().length == pixel &&
                    pixel % (8u * static_cast<std::uint32_t>(bytes_per_line)) != 0) {
                    ++runs.back().length;
                } else {
                    runs.push_back({pixel, 1, colour});
                }
            }
            break;
        }
        default:
            break;
        }
    }
    return runs;
}

// The runs written into a buffer of one byte per pixel: a store for a single
// pixel, a fill for a span.
inline void paint(const std::vector<PixelRun>& runs, std::uint8_t* screen) {
    for (const PixelRun& r : runs) {
        if (r.length == 1) {
            screen[r.first] = r.colour;
        } else {
            std::memset(screen + r.first, r.colour, r.length);
        }
    }
}

// Pixel writes, a pixel written twice counted twice.
inline std::size_t pixel_count(const std::vector<PixelRun>& runs) {
    std::size_t n = 0;
    for (const PixelRun& r : runs) n += r.length;
    return n;
}

// Pixels written at least once.
inline std::size_t distinct_pixel_count(const std::vector<PixelRun>& runs) {
    std::set<std::uint32_t> pixels;
    for (const PixelRun& r : runs)
        for (std::uint32_t i = 0; i < r.length; ++i) pixels.insert(r.first + i);
    return pixels.size();
}

} // namespace bench
