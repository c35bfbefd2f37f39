#include "host/picture/changed_blocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

TEST(WindowChangedBlocks, TheReaderAlwaysEndsWithTheNewestBytes) {
    // Several writes between two reads, changes at the first and last byte
    // and inside a short last block, and a change of size: after every read
    // the reader's copy is exactly the last write.
    std::mt19937 random(2);
    host::ChangedBlocks blocks(16);
    std::vector<std::uint8_t> data(100);
    std::vector<std::uint8_t> reader;
    for (int step = 0; step < 40; ++step) {
        if (step == 25) data.resize(64); // a new mode: another size
        const int writes = 1 + step % 3;
        for (int w = 0; w < writes; ++w) {
            data[random() % data.size()] = static_cast<std::uint8_t>(random());
            if (step % 5 == 0) data.front() ^= 1;
            if (step % 7 == 0) data.back() ^= 2;
            blocks.write(data.data(), data.size());
        }
        reader.resize(blocks.size());
        blocks.read(reader.data(), reader.size());
        ASSERT_EQ(reader, data) << "step " << step;
    }
}

TEST(WindowChangedBlocks, OnlyChangedBlocksAreCopied) {
    host::ChangedBlocks blocks(8);
    std::vector<std::uint8_t> data(32, 1);
    std::vector<std::uint8_t> reader(32);
    blocks.write(data.data(), data.size());
    blocks.read(reader.data(), reader.size());
    // The reader's copy of an unchanged block is its own: the blocks leave it.
    reader[0] = 77;
    data[20] = 9;
    blocks.write(data.data(), data.size());
    blocks.read(reader.data(), reader.size());
    EXPECT_EQ(reader[0], 77);
    EXPECT_EQ(reader[20], 9);
}

} // namespace
