// The two ways an access reaches the VGA: inline in pc/pc.h on the bound
// machine's core, or through the machine (its members, and the free
// functions while the trace records or a status poll is being counted).
// Whichever way each register or memory access goes, the adapter must end
// in the same state.
#include "support/test_machine.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr std::uint16_t GC = 0x3CE;
constexpr std::uint16_t SEQ = 0x3C4;
constexpr std::uint16_t STATUS = 0x3DA;
constexpr std::uint16_t WINDOW = 48; // offsets the script works on

struct Op {
    enum Kind { GcRegister, SeqRegister, Read, Write, StatusRead } kind;
    std::uint8_t index;
    std::uint8_t value;
    std::uint16_t offset;
};

// Register writes with any index and value (every write mode, rotation,
// logical function, read mode and map mask, and indexes with no register),
// reads and writes over a few offsets, and now and then a status read.
std::vector<Op> script(unsigned seed, int length) {
    std::mt19937 rng(seed);
    std::vector<Op> ops;
    for (int i = 0; i < length; ++i) {
        const auto byte = static_cast<std::uint8_t>(rng());
        const auto offset = static_cast<std::uint16_t>(rng() % WINDOW);
        switch (rng() % 10) {
        case 0:
        case 1:
        case 2:
            ops.push_back({Op::GcRegister, static_cast<std::uint8_t>(rng() % 16), byte, 0});
            break;
        case 3:
            // Map Mask mostly; the other sequencer registers (the clocking
            // mode among them) now and then.
            ops.push_back({Op::SeqRegister,
                           static_cast<std::uint8_t>(rng() % 3 == 0 ? rng() % 8 : 2), byte, 0});
            break;
        case 4:
        case 5:
        case 6:
            ops.push_back({Op::Read, 0, 0, offset});
            break;
        case 7:
        case 8:
            ops.push_back({Op::Write, 0, byte, offset});
            break;
        default:
            ops.push_back({Op::StatusRead, 0, 0, 0});
            break;
        }
    }
    return ops;
}

// How each access of a run is made.
enum class Way {
    Machine,     // the machine's members
    InlineWords, // pc/pc.h, registers by word OUTs
    InlineBytes, // pc/pc.h, registers by index and data byte OUTs
};

struct Observed {
    std::vector<std::uint8_t> reads;
    std::array<std::uint32_t, WINDOW> cells{};
    std::uint32_t latches = 0;
    std::array<std::uint8_t, 16> gc{};
    std::array<std::uint8_t, 8> seq{};
    std::uint8_t gc_index = 0;
    std::uint8_t seq_index = 0;
    std::uint64_t ticks_per_line = 0; // follows the clocking mode
    bool operator==(const Observed&) const = default;
};

void run(test::TestMachine& t, const Op& op, Way way) {
    pc::Machine& m = t.machine;
    const std::uint16_t port = op.kind == Op::GcRegister ? GC : SEQ;
    const auto word = static_cast<std::uint16_t>(op.value << 8 | op.index);
    switch (op.kind) {
    case Op::GcRegister:
    case Op::SeqRegister:
        if (way == Way::Machine) {
            m.out_word(port, word);
        } else if (way == Way::InlineWords) {
            pc::outport(port, word);
        } else {
            pc::outportb(port, op.index);
            pc::outportb(static_cast<std::uint16_t>(port + 1), op.value);
        }
        break;
    case Op::Read:
        break; // recorded by the caller
    case Op::Write:
        if (way == Way::Machine) {
            m.poke(pc::VIDEO_SEGMENT, op.offset, op.value);
        } else {
            pc::pokeb(pc::VIDEO_SEGMENT, op.offset, op.value);
        }
        break;
    case Op::StatusRead:
        (void)pc::inportb(STATUS);
        break;
    }
}

// Runs `ops` on a fresh machine in mode 12h over memory of noise, each
// access the way `way_of` chooses, and returns what the program and the
// adapter show afterwards.
template <typename WayOf>
Observed observe(const std::vector<Op>& ops, WayOf way_of, bool traced = false,
                 std::vector<pc::TraceEntry>* trace = nullptr) {
    test::TestMachine t;
    t.set_mode(0x12);
    std::mt19937 noise(7);
    for (std::uint16_t o = 0; o < WINDOW; ++o) t.vga().memory().cells[o] = noise();
    if (traced) t.start_trace();
    Observed seen;
    for (std::size_t i = 0; i < ops.size(); ++i) {
        const Way way = way_of(i);
        if (ops[i].kind == Op::Read) {
            seen.reads.push_back(way == Way::Machine
                                     ? t.machine.peek(pc::VIDEO_SEGMENT, ops[i].offset)
                                     : pc::peekb(pc::VIDEO_SEGMENT, ops[i].offset));
        } else {
            run(t, ops[i], way);
        }
    }
    if (trace) *trace = t.trace().entries;
    t.trace().enabled = false;
    pc::VgaAdapter& vga = t.vga();
    for (std::uint16_t o = 0; o < WINDOW; ++o) seen.cells[o] = vga.memory().cells[o];
    seen.latches = vga.latches();
    for (int i = 0; i < 16; ++i) seen.gc[static_cast<std::size_t>(i)] = vga.graphics(i);
    for (int i = 0; i < 8; ++i) seen.seq[static_cast<std::size_t>(i)] = vga.sequencer(i);
    seen.gc_index = vga.read_port(GC);
    seen.seq_index = vga.read_port(SEQ);
    seen.ticks_per_line = vga.timing().ticks_per_line;
    return seen;
}

TEST(AccessPaths, InlineAndMachineAccessesLeaveTheSameAdapterState) {
    for (const unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        const std::vector<Op> ops = script(seed, 3000);
        const Observed reference = observe(ops, [](std::size_t) { return Way::Machine; });

        EXPECT_EQ(observe(ops, [](std::size_t) { return Way::InlineWords; }), reference)
            << "all inline, word OUTs";
        EXPECT_EQ(observe(ops, [](std::size_t) { return Way::InlineBytes; }), reference)
            << "all inline, byte OUTs";
        // A register written one way and used the other: the forms the core
        // derives from it must follow either way.
        std::mt19937 pick(seed);
        std::vector<Way> mixed(ops.size());
        for (Way& w : mixed) w = static_cast<Way>(pick() % 3);
        EXPECT_EQ(observe(ops, [&](std::size_t i) { return mixed[i]; }), reference) << "mixed";
    }
}

TEST(AccessPaths, WhileTheTraceRecordsEveryInlineAccessIsInIt) {
    const std::vector<Op> ops = script(4, 1000);
    const Observed reference = observe(ops, [](std::size_t) { return Way::Machine; });
    std::vector<pc::TraceEntry> trace;
    EXPECT_EQ(observe(
                  ops, [](std::size_t) { return Way::InlineWords; }, true, &trace),
              reference);

    std::vector<pc::TraceEntry> expected;
    std::size_t read = 0;
    for (const Op& op : ops) {
        switch (op.kind) {
        case Op::GcRegister:
        case Op::SeqRegister:
            expected.push_back({pc::Access::PortOutWord, op.kind == Op::GcRegister ? GC : SEQ,
                                static_cast<std::uint16_t>(op.value << 8 | op.index)});
            break;
        case Op::Read:
            expected.push_back({pc::Access::MemRead, op.offset, reference.reads[read++]});
            break;
        case Op::Write:
            expected.push_back({pc::Access::MemWrite, op.offset, op.value});
            break;
        case Op::StatusRead:
            break; // its value depends on the time; checked for kind and port below
        }
    }
    std::vector<pc::TraceEntry> without_status;
    for (const pc::TraceEntry& e : trace) {
        if (e.access == pc::Access::PortIn) {
            EXPECT_EQ(e.address, STATUS);
            continue;
        }
        without_status.push_back(e);
    }
    EXPECT_EQ(without_status, expected);
}

// Mode 12h after the mode set: write mode 0, every plane enabled, Bit Mask
// FFh, so a write puts its byte into all four planes.
std::uint32_t all_planes(std::uint8_t v) {
    return v * 0x01010101u;
}

TEST(AccessPaths, TheInlineWayFollowsTheBoundMachine) {
    test::TestMachine a;
    a.set_mode(0x12);
    {
        test::TestMachine b; // bound on construction
        b.set_mode(0x12);
        pc::pokeb(pc::VIDEO_SEGMENT, 5, 0x3C);
        EXPECT_EQ(b.vga().memory().cells[5], all_planes(0x3C));
        EXPECT_EQ(a.vga().memory().cells[5], 0u);

        a.machine.bind();
        b.start_trace();         // a machine that is not bound: the bound one stays inline
        pc::outport(GC, 0x0008); // Bit Mask 00h: nothing but the latches
        pc::pokeb(pc::VIDEO_SEGMENT, 6, 0xFF);
        pc::outport(GC, 0xFF08);
        pc::pokeb(pc::VIDEO_SEGMENT, 7, 0x81);
        EXPECT_EQ(a.vga().memory().cells[6], 0u);
        EXPECT_EQ(a.vga().memory().cells[7], all_planes(0x81));
        EXPECT_EQ(a.vga().graphics(8), 0xFF);
        EXPECT_EQ(b.vga().graphics(8), 0xFF) << "b's registers as its mode set left them";
        EXPECT_TRUE(b.trace().entries.empty());
        EXPECT_TRUE(a.trace().entries.empty());

        a.start_trace();
        pc::pokeb(pc::VIDEO_SEGMENT, 8, 0x42);
        ASSERT_EQ(a.trace().entries.size(), 1u);
        EXPECT_EQ(a.trace().entries[0], (pc::TraceEntry{pc::Access::MemWrite, 8, 0x42}));
        a.trace().enabled = false;

        b.trace().enabled = false;
        b.machine.bind();
        pc::pokeb(pc::VIDEO_SEGMENT, 9, 0x24);
        EXPECT_EQ(b.vga().memory().cells[9], all_planes(0x24));
    } // b, bound, is gone
    EXPECT_DEATH(pc::pokeb(pc::VIDEO_SEGMENT, 9, 0x00), "no machine is bound");
    EXPECT_EQ(a.vga().memory().cells[9], 0u);
}

TEST(AccessPaths, AnInlineAccessEndsACountOfStatusReads) {
    // Three status reads in a row that see the same value are a polling loop
    // and let time reach the next edge; any other access between them starts
    // the count again, whichever way it is made.
    const auto other_accesses = {
        +[] { pc::outport(GC, 0xFF08); },
        +[] { pc::outportb(GC, 0x08); },
        +[] { pc::pokeb(pc::VIDEO_SEGMENT, 0, 0); },
        +[] { (void)pc::peekb(pc::VIDEO_SEGMENT, 0); },
    };
    for (const auto access : other_accesses) {
        test::TestMachine t;
        t.set_mode(0x12);
        const std::uint64_t start = t.clock.now_ticks();
        for (int i = 0; i < 10; ++i) {
            (void)pc::inportb(STATUS);
            (void)pc::inportb(STATUS);
            access();
        }
        EXPECT_EQ(t.clock.now_ticks(), start) << "no polling loop yet";
        for (int i = 0; i < 3; ++i) (void)pc::inportb(STATUS);
        EXPECT_GT(t.clock.now_ticks(), start) << "three reads in a row";
    }
}

} // namespace
