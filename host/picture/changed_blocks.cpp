#include "host/picture/changed_blocks.h"

#include <algorithm>
#include <cstring>

namespace host {

void ChangedBlocks::write(const std::uint8_t* data, std::size_t size) {
    const std::size_t blocks = (size + block_ - 1) / block_;
    if (data_.size() != size) {
        data_.assign(data, data + size);
        marked_.assign(blocks, 1);
        return;
    }
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::size_t at = b * block_;
        const std::size_t n = std::min(block_, size - at);
        if (std::memcmp(data_.data() + at, data + at, n) == 0) continue;
        std::memcpy(data_.data() + at, data + at, n);
        marked_[b] = 1;
    }
}

void ChangedBlocks::read(std::uint8_t* to, std::size_t size) {
    const bool all = !read_once_ || read_size_ != size || size != data_.size();
    read_once_ = true;
    read_size_ = size;
    if (all) {
        std::memcpy(to, data_.data(), std::min(size, data_.size()));
    } else {
        for (std::size_t b = 0; b < marked_.size(); ++b) {
            if (marked_[b] == 0) continue;
            const std::size_t at = b * block_;
            std::memcpy(to + at, data_.data() + at, std::min(block_, size - at));
        }
    }
    std::fill(marked_.begin(), marked_.end(), 0);
}

} // namespace host
