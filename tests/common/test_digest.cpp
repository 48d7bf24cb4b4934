/*
 * Checks the MD5 and SHA-1 helpers against fixed expected digests and checks that feeding a hasher
 * in pieces gives the same digest as one call. It also checks PasswordDigest for length, alphabet
 * and sensitivity to every byte. Expected digests are written in upper-case hex, so MD5Hex,
 * SHA1Hex and HexUpper must all produce upper case for the comparisons to match.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/md5.h"
#include "common/password_digest.h"
#include "common/sha1.h"

namespace tessor {
namespace {

// One input with its expected MD5 and SHA-1 digests, both as upper-case hex strings.
struct HashCase {
    std::string input, md5, sha1;
};

// Published test vectors of both algorithms, plus inputs around the 56- and
// 64-byte padding boundaries.
const HashCase kVectors[] = {
    {"", "D41D8CD98F00B204E9800998ECF8427E", "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"},
    {"abc", "900150983CD24FB0D6963F7D28E17F72", "A9993E364706816ABA3E25717850C26C9CD0D89D"},
    {"message digest", "F96B697D7CB7938D525A2F31AAF161D0", "C12252CEDA8BE8994D5FA0290A47231C1D16AAE3"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "8215EF0796A20BCAAAE116D3876C664A",
     "84983E441C3BD26EBAAE4AA1F95129E5E54670F1"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57EDF4A22BE3C955AC49DA2E2107B67A", "50ABF5706A150990A08B2C5EA40FA0E585554732"},
    {std::string(55, 'a'), "EF1772B6DFF9A122358552954AD0DF65", "C1C8BBDC22796E28C0E15163D20899B65621D65A"},
    {std::string(64, 'a'), "014842D480B571495A4A0363793F7367", "0098BA824B5C16427BD7A1122A5A442A25EC644D"},
};

// The failure message names the input length rather than the input, since inputs can be empty or
// long.
TEST(Hashes, KnownVectors) {
    for (const HashCase& c : kVectors) {
        EXPECT_EQ(MD5Hex(c.input), c.md5) << "MD5 of a " << c.input.size() << "-byte input";
        EXPECT_EQ(SHA1Hex(c.input), c.sha1) << "SHA-1 of a " << c.input.size() << "-byte input";
    }
}

// One million bytes passed in a single call runs the block loop many thousands of times before the
// final padding.
TEST(Hashes, MillionAs) {
    const std::string input(1000000, 'a');
    EXPECT_EQ(MD5Hex(input), "7707D6AE4E027C70EEA2A935C2296F21");
    EXPECT_EQ(SHA1Hex(input), "34AA973CD4C4DAA4F61EEB2BDBAD27316534016F");
}

TEST(Hashes, FeedingInPiecesGivesTheSameDigest) {
    const std::string input = "The quick brown fox jumps over the lazy dog, again and again and again.";
    // Piece sizes 63, 64 and 65 sit on both sides of the 64-byte block, so updates that leave a
    // partial block, fill one exactly, or spill into the next are all crossed; 1 and 3 split every
    // block unevenly.
    for (size_t piece : {1u, 3u, 63u, 64u, 65u}) {
        TMD5 md5;
        TSHA1 sha1;
        // The input is 71 bytes, so with piece 64 the second part is only 7 bytes: substr stops at
        // the end of the string.
        for (size_t at = 0; at < input.size(); at += piece) {
            const std::string part = input.substr(at, piece);
            md5.Update(part.data(), part.size());
            sha1.Update(part.data(), part.size());
        }
        const auto m = md5.Final();
        const auto s = sha1.Final();
        EXPECT_EQ(HexUpper(m.data(), m.size()), MD5Hex(input)) << "pieces of " << piece;
        EXPECT_EQ(HexUpper(s.data(), s.size()), SHA1Hex(input)) << "pieces of " << piece;
    }
}

TEST(Hashes, HexUpperWritesTwoUpperCaseDigitsPerByte) {
    const uint8_t bytes[] = {0x00, 0x0F, 0xA0, 0xFF, 0x5C};
    EXPECT_EQ(HexUpper(bytes, sizeof bytes), "000FA0FF5C");
    // A zero length gives an empty string rather than an error.
    EXPECT_EQ(HexUpper(bytes, 0), "");
}

TEST(PasswordDigest, WorkedExample) {
    EXPECT_EQ(PasswordDigest("abc"), "D34EAE0F778855BBB270555D9FDD1AD9B20BE230");
}

TEST(PasswordDigest, IsFortyUpperCaseHexDigitsForAnyPassword) {
    // The set covers an empty password, a trailing blank, high bytes, a 200-byte password and an
    // embedded NUL; the last is built with an explicit length of 10 so the NUL and the bytes after
    // it are kept.
    const std::string passwords[] = {"", "a", "abc ", "\xcf\xe0\xf0\xee\xeb\xfc", std::string(200, 'x'),
                                     std::string("nul\0inside", 10)};
    for (const std::string& p : passwords) {
        const std::string d = PasswordDigest(p);
        ASSERT_EQ(d.size(), 40u);
        EXPECT_EQ(d.find_first_not_of("0123456789ABCDEF"), std::string::npos) << d;
    }
}

TEST(PasswordDigest, EveryByteCounts) {
    // No trimming, no case folding, no conversion: each of these differs.
    const std::string passwords[] = {"", "abc", "ABC", "abc ", " abc", "\xe0\xe1\xe2", "\xd0\xb0\xd0\xb1\xd0\xb2",
                                     std::string("abc\0", 4)};
    // Each unordered pair is compared once because j starts after i, so the 8 passwords give 28
    // comparisons.
    for (size_t i = 0; i < std::size(passwords); ++i) {
        for (size_t j = i + 1; j < std::size(passwords); ++j) {
            EXPECT_NE(PasswordDigest(passwords[i]), PasswordDigest(passwords[j])) << i << " vs " << j;
        }
    }
}

TEST(PasswordDigest, EmptyPasswordHasAStableDigestOfItsOwn) {
    EXPECT_EQ(PasswordDigest(""), PasswordDigest(""));
    // The digest of an empty password must differ from kNoPassword, so the two cannot be confused.
    EXPECT_NE(PasswordDigest(""), kNoPassword);
}

}  // namespace
}  // namespace tessor
