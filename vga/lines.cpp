// Pixels and lines drawn straight into the four planes of video memory
// through the graphics controller. Each routine starts and ends in the resting
// state (Set/Reset 00h, Enable Set/Reset 00h, Function 00h, Mode 00h, Bit
// Mask FFh, Map Mask 0Fh) and puts back every register it changed.
//
// Every write to video memory follows a read of the same byte: the read loads
// the latches, and the bits the Bit Mask excludes are written back from them.
//
// Nothing is clipped. Differences are 16-bit signed and offsets 16-bit, so a
// point off the virtual screen lands wherever the offset wraps to in the
// segment.
#include "vga/vga.h"

#include "pc/pc.h"

#include <cstdint>

namespace {

constexpr std::uint16_t GC_INDEX = 0x3CE;
constexpr std::uint16_t GC_DATA = 0x3CF;

constexpr std::uint8_t GC_SET_RESET = 0x00;
constexpr std::uint8_t GC_ENABLE_SET_RESET = 0x01;
constexpr std::uint8_t GC_FUNCTION = 0x03;
constexpr std::uint8_t GC_MODE = 0x05;
constexpr std::uint8_t GC_BIT_MASK = 0x08;

constexpr std::uint8_t WRITE_MODE_2 = 0x02;

// A graphics controller register as one word OUT: index in the low byte.
void gc_word(std::uint8_t index, std::uint8_t value) {
    pc::outport(GC_INDEX, static_cast<std::uint16_t>((value << 8) | index));
}

// A graphics controller register as two byte OUTs: index, then data.
void gc_bytes(std::uint8_t index, std::uint8_t value) {
    pc::outportb(GC_INDEX, index);
    pc::outportb(GC_DATA, value);
}

// With Enable Set/Reset 0Fh the byte written is ignored: the Set/Reset colour
// goes into the masked bits, the latches into the rest.
void read_modify_write(std::uint16_t offset) {
    const std::uint8_t latched = pc::peekb(pc::VIDEO_SEGMENT, offset);
    pc::pokeb(pc::VIDEO_SEGMENT, offset, latched);
}

std::uint16_t offset_of(std::int16_t X, std::int16_t Y) {
    const std::uint32_t row = std::uint32_t{static_cast<std::uint16_t>(Y)} *
                              std::uint32_t{static_cast<std::uint16_t>(BYTESPERLINE)};
    return static_cast<std::uint16_t>(row + (static_cast<std::uint16_t>(X) >> 3));
}

std::uint16_t add(std::uint16_t offset, std::uint16_t step) {
    return static_cast<std::uint16_t>(offset + step);
}

// 16-bit signed difference a - b, wrapping as the 16-bit subtraction does.
std::int16_t difference(std::int16_t a, std::int16_t b) {
    return static_cast<std::int16_t>(
        static_cast<std::uint16_t>(static_cast<std::uint16_t>(a) - static_cast<std::uint16_t>(b)));
}

// dx = 0: one Bit Mask for the whole column, top row first.
void vertical_line(std::int16_t X1, std::int16_t Y1, std::int16_t Y2) {
    // The top is the end from which the 16-bit difference runs downwards: the
    // smaller Y for any two rows of the virtual screen, and the column joins
    // the two ends even when the difference wraps.
    const std::int16_t dy = difference(Y2, Y1);
    const std::int16_t top = dy < 0 ? Y2 : Y1;
    const std::int32_t count = (dy < 0 ? -std::int32_t{dy} : std::int32_t{dy}) + 1;

    std::uint16_t offset = 0;
    std::uint8_t shift = 0;
    PIXELADDR(X1, top, offset, shift);
    gc_word(GC_BIT_MASK, static_cast<std::uint8_t>(1u << shift));
    const auto row_step = static_cast<std::uint16_t>(BYTESPERLINE);
    for (std::int32_t i = 0; i < count; ++i) {
        read_modify_write(offset);
        offset = add(offset, row_step);
    }
}

// dy = 0, left to right over dx > 0 pixels after the first: a partial first
// byte, whole bytes under one Bit Mask, a partial last byte.
void horizontal_line(std::int16_t X1, std::int16_t Y1, std::int32_t dx) {
    std::uint16_t offset = 0;
    std::uint8_t shift = 0;
    PIXELADDR(X1, Y1, offset, shift);
    const std::int32_t first_bit = static_cast<std::uint16_t>(X1) & 7;
    const std::int32_t last_bit = (first_bit + dx) & 7; // X2 and 7
    const auto left = static_cast<std::uint8_t>(0xFF >> first_bit);
    const auto right = static_cast<std::uint8_t>(0xFF << (7 - last_bit));
    // Byte steps from the first byte to the last, counted from the distance so
    // that a line crossing x = 0 from the negative side stays dx + 1 pixels long.
    const std::int32_t n = (first_bit + dx) >> 3;

    if (left == 0xFF) {
        gc_word(GC_BIT_MASK, 0xFF);
        for (std::int32_t i = 0; i < n; ++i) {
            read_modify_write(offset);
            offset = add(offset, 1);
        }
        gc_word(GC_BIT_MASK, right);
        read_modify_write(offset);
    } else if (n == 0) {
        gc_word(GC_BIT_MASK, static_cast<std::uint8_t>(left & right));
        read_modify_write(offset);
    } else {
        gc_word(GC_BIT_MASK, left);
        read_modify_write(offset);
        offset = add(offset, 1);
        gc_word(GC_BIT_MASK, 0xFF);
        for (std::int32_t i = 0; i < n - 1; ++i) {
            read_modify_write(offset);
            offset = add(offset, 1);
        }
        gc_word(GC_BIT_MASK, right);
        read_modify_write(offset);
    }
}

// Bresenham's decision value d = 2 minor - major; d >= 0 takes the minor step.
// Kept in 32 bits so that the doubled differences never overflow.
struct Decision {
    std::int32_t d;
    std::int32_t up;   // added after a minor step: 2 minor - 2 major
    std::int32_t keep; // added otherwise: 2 minor

    Decision(std::int32_t major, std::int32_t minor)
        : d(2 * minor - major), up(2 * minor - 2 * major), keep(2 * minor) {}

    bool step() {
        if (d >= 0) {
            d += up;
            return true;
        }
        d += keep;
        return false;
    }
};

// One Bit Mask write and one read-modify-write per run of pixels that share a
// byte and a row, left to right.
void x_major_line(std::uint16_t offset, std::uint8_t bit, std::uint16_t row_step,
                  std::int32_t major, std::int32_t minor) {
    Decision decision(major, minor);
    std::uint8_t run = 0;
    for (std::int32_t i = 0; i <= major; ++i) {
        run = static_cast<std::uint8_t>(run | bit);
        bool next_byte = false;
        bit = static_cast<std::uint8_t>(bit >> 1);
        if (bit == 0) {
            bit = 0x80;
            next_byte = true;
        }
        const bool next_row = decision.step();
        if (next_byte || next_row || i == major) {
            gc_word(GC_BIT_MASK, run);
            read_modify_write(offset);
            run = 0;
        }
        if (next_byte) offset = add(offset, 1);
        if (next_row) offset = add(offset, row_step);
    }
}

// One Bit Mask write and one read-modify-write per pixel, row by row.
void y_major_line(std::uint16_t offset, std::uint8_t bit, std::uint16_t row_step,
                  std::int32_t major, std::int32_t minor) {
    Decision decision(major, minor);
    for (std::int32_t i = 0; i <= major; ++i) {
        gc_word(GC_BIT_MASK, bit);
        read_modify_write(offset);
        offset = add(offset, row_step);
        if (decision.step()) {
            bit = static_cast<std::uint8_t>(bit >> 1);
            if (bit == 0) {
                bit = 0x80;
                offset = add(offset, 1);
            }
        }
    }
}

void draw_line(std::int16_t X1, std::int16_t Y1, std::int16_t X2, std::int16_t Y2) {
    std::int16_t dx16 = difference(X2, X1);
    if (dx16 == 0) {
        vertical_line(X1, Y1, Y2);
        return;
    }
    if (dx16 < 0) {
        // Left to right from here on.
        const std::int16_t x = X1;
        const std::int16_t y = Y1;
        X1 = X2;
        Y1 = Y2;
        X2 = x;
        Y2 = y;
    }
    // The magnitude of -32768 needs more than 16 bits.
    const std::int32_t dx = dx16 < 0 ? -std::int32_t{dx16} : std::int32_t{dx16};

    const std::int16_t dy16 = difference(Y2, Y1);
    if (dy16 == 0) {
        horizontal_line(X1, Y1, dx);
        return;
    }
    auto row_step = static_cast<std::uint16_t>(BYTESPERLINE);
    std::int32_t dy = dy16;
    if (dy < 0) {
        dy = -dy;
        row_step = static_cast<std::uint16_t>(0u - row_step);
    }

    std::uint16_t offset = 0;
    std::uint8_t shift = 0;
    PIXELADDR(X1, Y1, offset, shift);
    const auto bit = static_cast<std::uint8_t>(1u << shift);
    if (dy <= dx) {
        x_major_line(offset, bit, row_step, dx, dy);
    } else {
        y_major_line(offset, bit, row_step, dy, dx);
    }
}

} // namespace

void PIXELADDR(std::int16_t X, std::int16_t Y, std::uint16_t& OFFSET, std::uint8_t& SHIFT) {
    OFFSET = offset_of(X, Y);
    SHIFT = static_cast<std::uint8_t>(7 - (static_cast<std::uint16_t>(X) & 7));
}

void PSET(std::int16_t X, std::int16_t Y, std::int16_t COLOR) {
    const std::uint16_t offset = offset_of(X, Y);
    const auto mask = static_cast<std::uint8_t>(0x80u >> (static_cast<std::uint16_t>(X) & 7));
    // Write mode 2: bit p of the byte written fills plane p, and the Bit Mask
    // lets only this pixel's bit through.
    gc_bytes(GC_MODE, WRITE_MODE_2);
    gc_bytes(GC_BIT_MASK, mask);
    static_cast<void>(pc::peekb(pc::VIDEO_SEGMENT, offset));
    pc::pokeb(pc::VIDEO_SEGMENT, offset, static_cast<std::uint8_t>(COLOR));
    gc_bytes(GC_MODE, 0x00);
    gc_bytes(GC_BIT_MASK, 0xFF);
}

void LINE(std::int16_t X1, std::int16_t Y1, std::int16_t X2, std::int16_t Y2, std::uint8_t COLOR) {
    // The colour goes into Set/Reset once; the drawing loops only choose bits.
    gc_word(GC_SET_RESET, COLOR);
    gc_word(GC_ENABLE_SET_RESET, 0x0F);
    gc_word(GC_FUNCTION, 0x00);

    draw_line(X1, Y1, X2, Y2);

    gc_word(GC_SET_RESET, 0x00);
    gc_word(GC_ENABLE_SET_RESET, 0x00);
    gc_word(GC_FUNCTION, 0x00);
    gc_word(GC_BIT_MASK, 0xFF);
}

void HLIN(std::int16_t X1, std::int16_t Y1, std::int16_t X2, std::int16_t COLOR) {
    LINE(X1, Y1, X2, Y1, static_cast<std::uint8_t>(COLOR));
}

void VLIN(std::int16_t X1, std::int16_t Y1, std::int16_t Y2, std::int16_t COLOR) {
    LINE(X1, Y1, X1, Y2, static_cast<std::uint8_t>(COLOR));
}
