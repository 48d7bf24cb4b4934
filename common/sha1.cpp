/*
 * Implements SHA-1 over 64-byte blocks. Update counts bytes and lets FeedBlocks pass each full
 * block to Block, which expands the block to 80 words and folds it into the five-word state over
 * four groups of twenty rounds. Final pads with 0x80, then zeros up to byte 56 of a block, then
 * the big-endian bit length, and reads the state out big-endian.
 */
#include "common/sha1.h"

#include "common/block_buffer.h"
#include "common/md5.h"   // HexUpper

namespace tessor {
namespace {

// n is only 1, 5 or 30 here, so the right shift by 32 - n never reaches 32.
inline uint32_t RotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

}  // namespace

TSHA1::TSHA1() : state_{0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0}, buffer_{} {}

void TSHA1::Block(const uint8_t* block) {
    uint32_t w[80];
    for (int i = 0; i < 16; ++i) {   // words are big-endian
        w[i] = uint32_t(block[i * 4]) << 24 | uint32_t(block[i * 4 + 1]) << 16 |
               uint32_t(block[i * 4 + 2]) << 8 | uint32_t(block[i * 4 + 3]);
    }
    for (int i = 16; i < 80; ++i) w[i] = RotateLeft(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);

    uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3], e = state_[4];
    for (int i = 0; i < 80; ++i) {
        uint32_t f, k;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        const uint32_t next = RotateLeft(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = RotateLeft(b, 30);
        b = a;
        a = next;
    }
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
    state_[4] += e;
}

void TSHA1::Update(const void* data, size_t size) {
    // Final reads length_ before its own padding calls to Update add to it.
    length_ += size;
    FeedBlocks(buffer_, used_, static_cast<const uint8_t*>(data), size, [this](const uint8_t* block) { Block(block); });
}

std::array<uint8_t, 20> TSHA1::Final() {
    const uint64_t bits = length_ * 8;
    const uint8_t one = 0x80, zero = 0;
    Update(&one, 1);
    while (used_ != 56) Update(&zero, 1);
    uint8_t tail[8];
    for (int i = 0; i < 8; ++i) tail[i] = uint8_t(bits >> (56 - 8 * i));
    Update(tail, 8);
    std::array<uint8_t, 20> digest;
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 4; ++j) digest[i * 4 + j] = uint8_t(state_[i] >> (24 - 8 * j));
    }
    return digest;
}

std::string SHA1Hex(std::string_view data) {
    TSHA1 sha1;
    sha1.Update(data.data(), data.size());
    const auto digest = sha1.Final();
    return HexUpper(digest.data(), digest.size());
}

}  // namespace tessor
