// Turns the I/O trace of a drawing into the PSET and LINE calls that made it,
// in order, by following the graphics controller: a call opens when the
// registers leave the resting state and closes when they are all back. Each
// call is written as a short text ("point 100,106 c9", "span 94: 97..103 c9")
// so that sequences compare readably.
#pragma once

#include "pc/io_trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ellipse_calls {

using Pixel = std::pair<int, int>; // (x, y)

inline std::string point(int x, int y, int colour) {
    return "point " + std::to_string(x) + "," + std::to_string(y) + " c" + std::to_string(colour);
}

inline std::string span(int row, int x1, int x2, int colour) {
    return "span " + std::to_string(row) + ": " + std::to_string(x1) + ".." + std::to_string(x2) +
           " c" + std::to_string(colour);
}

// Any other set of pixels drawn by one LINE, sorted by row, then column.
inline std::string pixels(std::vector<Pixel> drawn, int colour) {
    std::sort(drawn.begin(), drawn.end(), [](const Pixel& a, const Pixel& b) {
        return std::pair(a.second, a.first) < std::pair(b.second, b.first);
    });
    std::string text = "line";
    for (const auto& [x, y] : drawn) text += " " + std::to_string(x) + "," + std::to_string(y);
    return text + " c" + std::to_string(colour);
}

struct Call {
    bool pset = false; // write mode 2 (PSET) rather than Set/Reset (LINE)
    int colour = -1;
    std::vector<Pixel> drawn;

    std::string text() const {
        if (drawn.empty()) return "empty call";
        if (pset) {
            if (drawn.size() != 1) return "pset of " + std::to_string(drawn.size()) + " pixels";
            return point(drawn[0].first, drawn[0].second, colour);
        }
        std::vector<Pixel> sorted = drawn;
        std::sort(sorted.begin(), sorted.end());
        const int row = sorted.front().second;
        bool one_run = true;
        for (std::size_t i = 0; i < sorted.size(); ++i) {
            one_run =
                one_run && sorted[i].second == row && sorted[i].first == sorted[0].first + int(i);
        }
        if (one_run) return span(row, sorted.front().first, sorted.back().first, colour);
        return pixels(drawn, colour);
    }
};

// The calls of a trace taken on a screen `bytes_per_line` wide that starts at
// offset 0. A video-memory write outside a call is reported as a failure.
inline std::vector<std::string> decode(const std::vector<pc::TraceEntry>& trace,
                                       int bytes_per_line) {
    constexpr std::array<std::uint8_t, 9> resting{0x00, 0x00, 0x00, 0x00, 0x00,
                                                  0x00, 0x00, 0x00, 0xFF};
    std::array<std::uint8_t, 9> gc = resting; // indexes 00h to 08h
    std::uint8_t index = 0;
    bool open = false;
    Call call;
    std::vector<std::string> calls;

    auto at_rest = [&] {
        return gc[0] == 0 && gc[1] == 0 && gc[3] == 0 && gc[5] == 0 && gc[8] == 0xFF;
    };
    auto set = [&](std::uint8_t i, std::uint8_t value) {
        if (i < gc.size()) gc[i] = value;
        if (!open && !at_rest()) {
            open = true;
            call = Call{};
        } else if (open && at_rest()) {
            open = false;
            calls.push_back(call.text());
        }
    };

    for (const pc::TraceEntry& e : trace) {
        switch (e.access) {
        case pc::Access::PortOut:
            if (e.address == 0x3CE) index = static_cast<std::uint8_t>(e.value);
            if (e.address == 0x3CF) set(index, static_cast<std::uint8_t>(e.value));
            break;
        case pc::Access::PortOutWord:
            if (e.address == 0x3CE) {
                index = static_cast<std::uint8_t>(e.value);
                set(index, static_cast<std::uint8_t>(e.value >> 8));
            }
            break;
        case pc::Access::MemWrite: {
            if (!open) {
                ADD_FAILURE() << "video memory written at " << e.address << " between calls";
                break;
            }
            call.pset = (gc[5] & 3) == 2;
            call.colour = call.pset ? (e.value & 0x0F) : (gc[1] == 0x0F ? gc[0] & 0x0F : -1);
            const int y = e.address / bytes_per_line;
            const int x0 = (e.address % bytes_per_line) * 8;
            for (int bit = 7; bit >= 0; --bit) {
                if (gc[8] & (1 << bit)) call.drawn.emplace_back(x0 + 7 - bit, y);
            }
            break;
        }
        default:
            break;
        }
    }
    if (open) ADD_FAILURE() << "the trace ends inside a call";
    return calls;
}

} // namespace ellipse_calls
