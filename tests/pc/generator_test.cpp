/*
 * Compares pc::Generator with known output sequences, then checks how random scales those outputs
 * to a range and how a time of day becomes a seed. The generator carries state from call to call,
 * so the tests seed it first and reseed it wherever a sequence has to start over.
 */
#include "pc/generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

// Reference outputs of PCG32 XSH-RR with increment 109, worked out apart from
// this implementation. Seed 42 with increment 109 is also the published PCG
// reference (initial state 42, sequence 54).
TEST(Generator, FirstOutputsMatchTheReference) {
    struct Case {
        std::uint64_t seed;
        std::array<std::uint32_t, 5> outputs;
    };
    const Case cases[] = {
        {0, {0x47c28b93, 0xb98f6a27, 0x7d3dcb1e, 0xf0761116, 0x9cc33f5b}},
        {42, {0xa15c02b7, 0x7b47f409, 0xba1d3330, 0x83d2f293, 0xbfa4784b}},
        {8'639'999, {0x9e2b4fef, 0x79377f6f, 0xf905f37e, 0xd0b55e7e, 0x40e63f14}},
        {UINT64_MAX, {0x11526277, 0xe6d82672, 0xaf1798ba, 0xd0751021, 0xa734cdb8}},
    };
    for (const Case& c : cases) {
        pc::Generator g;
        g.seed(c.seed);
        for (std::size_t i = 0; i < c.outputs.size(); ++i)
            EXPECT_EQ(g.next(), c.outputs[i]) << "seed " << c.seed << " output " << i;
    }
}

TEST(Generator, SeedingStartsAfreshWhateverCameBefore) {
    pc::Generator g;
    g.seed(7);
    for (int i = 0; i < 10; ++i) g.next();
    // Ten outputs from another seed come first, so any state that survived reseeding would change
    // the first output for 42.
    g.seed(42);
    EXPECT_EQ(g.next(), 0xa15c02b7U);
}

TEST(Generator, RandomScalesOneOutputOntoTheRange) {
    pc::Generator g;
    g.seed(42);
    // The output is scaled as a fraction of 2^32, not reduced by a remainder. The second output,
    // 0x7b47f409, is about 0.48 of 2^32, and times 6 that is 2.89, cut to 2.
    const std::uint16_t expected6[] = {3, 2, 4, 3, 4, 4, 4, 3, 5, 5};
    for (const std::uint16_t e : expected6) EXPECT_EQ(g.random(6), e);

    g.seed(42);
    const std::uint16_t expected_max[] = {41307, 31559, 47644, 33746, 49059};
    for (const std::uint16_t e : expected_max) EXPECT_EQ(g.random(65535), e);
}

TEST(Generator, RandomOfZeroGivesZeroAndDoesNotAdvance) {
    pc::Generator g;
    g.seed(42);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(g.random(0), 0);
    // This is the first output for seed 42, so the three calls with zero used none up.
    EXPECT_EQ(g.next(), 0xa15c02b7U);
}

TEST(Generator, RandomStaysInRangeAndCoversIt) {
    pc::Generator g;
    g.seed(12345);
    for (const std::uint16_t n : {1, 2, 10, 100, 40000, 65535}) {
        std::uint16_t lowest = UINT16_MAX;
        std::uint16_t highest = 0;
        for (int i = 0; i < 20000; ++i) {
            const std::uint16_t r = g.random(n);
            ASSERT_LT(r, n);
            lowest = std::min(lowest, r);
            highest = std::max(highest, r);
        }
        // Below this limit each value is expected 200 times or more in 20000 draws, so both ends
        // turn up. For 40000 and 65535 there are fewer draws than values, and only the upper bound
        // is checked.
        if (n <= 100) {
            EXPECT_EQ(lowest, 0) << n;
            EXPECT_EQ(highest, n - 1) << n;
        }
    }
}

TEST(Generator, TimeOfDaySeedCountsHundredthsSinceMidnight) {
    EXPECT_EQ(pc::seed_from_time_of_day(0, 0, 0, 0), 0U);
    // 12:34:56 is 45296 seconds. Times 100, plus 78, that makes 4529678.
    EXPECT_EQ(pc::seed_from_time_of_day(12, 34, 56, 78), 4'529'678U);
    EXPECT_EQ(pc::seed_from_time_of_day(23, 59, 59, 99), 8'639'999U);
}

} // namespace
