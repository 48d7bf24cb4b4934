// The 64-byte block buffering that MD5 and SHA-1 share: bytes are collected
// until a block is full, and every full block goes to the hash's compression.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tessor {

template <typename Compress>
void FeedBlocks(uint8_t (&buffer)[64], size_t& used, const uint8_t* bytes, size_t size, Compress compress) {
    while (size > 0) {
        const size_t take = std::min(size, sizeof buffer - used);
        std::memcpy(buffer + used, bytes, take);
        used += take;
        bytes += take;
        size -= take;
        if (used == sizeof buffer) {
            compress(buffer);
            used = 0;
        }
    }
}

}  // namespace tessor
