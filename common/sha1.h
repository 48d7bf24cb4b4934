// SHA-1 (FIPS 180-1), incremental.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tessor {

class TSHA1 {
public:
    TSHA1();
    void Update(const void* data, size_t size);
    std::array<uint8_t, 20> Final();
private:
    void Block(const uint8_t* block);
    // The five chaining words, updated after every 64-byte block.
    uint32_t state_[5];
    uint64_t length_ = 0;
    uint8_t buffer_[64];
    // Bytes of buffer_ that are waiting for a full block; always below 64 between calls.
    size_t used_ = 0;
};

std::string SHA1Hex(std::string_view data);

}  // namespace tessor
