// MD5 (RFC 1321), incremental.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tessor {

class TMD5 {
public:
    TMD5();
    void Update(const void* data, size_t size);
    std::array<uint8_t, 16> Final();
private:
    void Block(const uint8_t* block);
    uint32_t state_[4];
    uint64_t length_ = 0;
    uint8_t buffer_[64];
    size_t used_ = 0;
};

// Upper-case hexadecimal text of a digest.
std::string HexUpper(const uint8_t* bytes, size_t size);
std::string MD5Hex(std::string_view data);

}  // namespace tessor
