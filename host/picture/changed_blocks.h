// Bytes handed from one thread to another a changed block at a time. The
// writer compares what it hands over with what it handed over last (both in
// its own cache) and marks the blocks that differ; the reader brings its own
// copy up to date from the marked blocks only. Between the threads' caches
// only what changed travels: in the demo a frame differs from the one
// before in a part of its rows only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

class ChangedBlocks {
public:
    explicit ChangedBlocks(std::size_t block) : block_(block) {}

    // The writer's side: `size` bytes at `data` are the newest.
    void write(const std::uint8_t* data, std::size_t size);
    // The reader's side, under the same lock as write: `to` (`size` bytes),
    // which holds what the last read gave, becomes the newest. A reader that
    // has never read, or whose size differs from the writer's, gets all.
    void read(std::uint8_t* to, std::size_t size);
    // The size of what was written last.
    std::size_t size() const { return data_.size(); }

private:
    std::size_t block_;
    std::vector<std::uint8_t> data_;
    std::vector<char> marked_; // changed since the last read, by block
    bool read_once_ = false;
    std::size_t read_size_ = 0;
};

} // namespace host
