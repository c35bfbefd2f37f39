// pc/pc.h as program_alone_bench compiles the program against it: the run-time
// library as it is, but every port write and video-memory access reduced to
// handing its arguments over, with no instruction of its own. The program's
// code around the accesses (its arithmetic, loops and calls) is unchanged,
// so that build of it costs what the program itself costs.
//
// The functions are in an inline namespace of their own: they are other
// functions than the real ones in pc/pc.h, which the PC library is built with.
#pragma once

#include "pc/run_time.h"

#include <cstdint>

namespace pc {
inline namespace bare_accesses {

// The empty asm statements make the compiler compute each argument and
// assume the access happened, without emitting any instruction for it.
inline void outportb(std::uint16_t port, std::uint8_t value) {
    asm volatile("" : : "r"(port), "r"(value));
}
inline void outport(std::uint16_t port, std::uint16_t value) {
    asm volatile("" : : "r"(port), "r"(value));
}
inline std::uint8_t peekb(std::uint16_t segment, std::uint16_t offset) {
    std::uint8_t value = 0;
    asm volatile("" : "+r"(value) : "r"(segment), "r"(offset));
    return value;
}
inline void pokeb(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
    asm volatile("" : : "r"(segment), "r"(offset), "r"(value));
}

} // namespace bare_accesses
} // namespace pc
