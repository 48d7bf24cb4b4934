// CRC-32, MD5 over stream ranges and the name parsing of the checksum commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/md5.h"
#include "ftp/checksum.h"
#include "ftp/stream.h"

namespace tessor::ftp {
namespace {

// A read-only stream over a string that hands out at most `piece` bytes per
// read, so the range loops have to ask more than once.
class TPieceStream : public TStream {
public:
    explicit TPieceStream(std::string data, size_t piece = 7) : data_(std::move(data)), piece_(piece) {}
    int64_t Size() const override { return static_cast<int64_t>(data_.size()); }
    int64_t Position() const override { return pos_; }
    void Seek(int64_t p) override { pos_ = std::max<int64_t>(p, 0); }
    size_t Read(void* buffer, size_t count) override {
        if (pos_ >= Size()) return 0;
        size_t n = std::min({count, piece_, data_.size() - static_cast<size_t>(pos_)});
        std::memcpy(buffer, data_.data() + pos_, n);
        pos_ += static_cast<int64_t>(n);
        return n;
    }
    void Write(const void*, size_t) override { throw std::runtime_error("read-only"); }
    void SetSize(int64_t) override { throw std::runtime_error("read-only"); }

private:
    std::string data_;
    size_t piece_;
    int64_t pos_ = 0;
};

std::string Sample() {
    std::string s;
    for (int i = 0; i < 300; ++i) s += static_cast<char>('A' + (i * 7) % 26);
    return s;
}

TEST(Crc32, KnownValues) {
    struct Case { std::string data; uint32_t crc; };
    const Case cases[] = {
        {"", 0x00000000u},
        {"a", 0xE8B7BE43u},
        {"123456789", 0xCBF43926u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
        {std::string(1, '\0'), 0xD202EF8Du},
        {std::string(4, '\xFF'), 0xFFFFFFFFu},
    };
    for (const auto& c : cases) EXPECT_EQ(Crc32(c.data), c.crc) << c.data;
}

TEST(Crc32, IncrementalEqualsWhole) {
    const std::string data = Sample();
    TCrc32 crc;
    for (size_t i = 0; i < data.size(); i += 13) crc.Update(data.data() + i, std::min<size_t>(13, data.size() - i));
    EXPECT_EQ(crc.Value(), Crc32(data));
}

TEST(Crc32, HexIsEightUpperCaseDigits) {
    EXPECT_EQ(CrcHex(0xCBF43926u), "CBF43926");
    EXPECT_EQ(CrcHex(0x0000ABCDu), "0000ABCD");
    EXPECT_EQ(CrcHex(0), "00000000");
}

TEST(CrcOfRange, Ranges) {
    const std::string data = Sample();
    auto crcOf = [](const std::string& s) { return CrcHex(Crc32(s)); };
    struct Case { int64_t start, finish; std::string expected; };
    const Case cases[] = {
        {0, 0, crcOf(data)},                       // whole file
        {10, 20, crcOf(data.substr(10, 10))},      // positions 10 to 19
        {10, 0, crcOf(data.substr(10))},           // from 10 to the end
        {0, 5000, crcOf(data)},                    // finish past the end: up to the end
        {299, 0, crcOf(data.substr(299))},         // the last byte alone
        {300, 0, "00000000"},                      // start at the end
        {1000, 0, "00000000"},                     // start beyond the end
        {20, 10, "00000000"},                      // finish before start
        {20, 20, "00000000"},                      // empty range
    };
    for (const auto& c : cases) {
        TPieceStream stream(data);
        EXPECT_EQ(CrcOfRange(stream, c.start, c.finish), c.expected) << c.start << ".." << c.finish;
    }
}

TEST(CrcOfRange, KnownFileCrc) {
    TPieceStream stream("123456789", 2);
    EXPECT_EQ(CrcOfRange(stream, 0, 0), "CBF43926");
}

TEST(Md5OfRange, Ranges) {
    const std::string data = Sample();
    struct Case { int64_t start, finish; std::string bytes; };
    const Case cases[] = {
        {0, 0, data},
        {10, 20, data.substr(10, 10)},
        {10, 0, data.substr(10)},
        {5, 300, data.substr(5)},        // finish at the size: up to the end
        {5, 9999, data.substr(5)},       // finish above the size: up to the end
        {400, 0, ""},                    // start beyond the end
        {30, 20, ""},                    // finish before start
    };
    for (const auto& c : cases) {
        TPieceStream stream(data);
        EXPECT_EQ(Md5OfRange(stream, c.start, c.finish), MD5Hex(c.bytes)) << c.start << ".." << c.finish;
    }
}

TEST(Md5OfRange, KnownDigests) {
    TPieceStream empty("");
    EXPECT_EQ(Md5OfRange(empty, 0, 0), "D41D8CD98F00B204E9800998ECF8427E");
    TPieceStream abc("abc", 1);
    EXPECT_EQ(Md5OfRange(abc, 0, 0), "900150983CD24FB0D6963F7D28E17F72");
}

TEST(ParseNameAndRange, Table) {
    struct Case { std::string params, name; int64_t start, finish; };
    const Case cases[] = {
        {"a.txt", "a.txt", 0, 0},
        {"a.txt 10", "a.txt", 10, 0},
        {"a.txt 10 20", "a.txt", 10, 20},
        {"a.txt   10   20  ", "a.txt", 10, 20},
        {"\"my file.txt\" 10 20", "my file.txt", 10, 20},
        {"\"my file.txt\"", "my file.txt", 0, 0},
        {"my file.txt 10", "my", 0, 10},              // without quotes the name ends at the blank
        {"\"unterminated name", "unterminated name", 0, 0},
        {"a.txt x y", "a.txt", 0, 0},                 // not integers: 0
        {"a.txt 10 y", "a.txt", 10, 0},
        {"a.txt -5 -1", "a.txt", 0, 0},               // no negative positions
        {"a.txt 99999999999999999999999 1", "a.txt", 0, 1},   // too large: not a number
        {"", "", 0, 0},
        {" a.txt", "", 0, 0},                         // a leading blank leaves an empty name
    };
    for (const auto& c : cases) {
        TChecksumRange r = ParseNameAndRange(c.params);
        EXPECT_EQ(r.Name, c.name) << c.params;
        EXPECT_EQ(r.Start, c.start) << c.params;
        EXPECT_EQ(r.Finish, c.finish) << c.params;
    }
}

TEST(SplitNameList, Table) {
    using V = std::vector<std::string>;
    struct Case { std::string text; V items; };
    const Case cases[] = {
        {"a.txt", V{"a.txt"}},
        {"a.txt,b.txt", V{"a.txt", "b.txt"}},
        {"a.txt, b.txt", V{"a.txt", "b.txt"}},
        {"\"my file.txt\", b.txt", V{"\"my file.txt\"", "b.txt"}},
        {"\"a,b\",c", V{"\"a,b\"", "c"}},            // a comma inside quotes stays in the name
        {"a.txt,,b.txt,", V{"a.txt", "b.txt"}},       // empty items are skipped
        {"a.txt ,b", V{"a.txt ", "b"}},               // only leading blanks go
        {"b,\"c d\"", V{"b", "\"c d\""}},
        {"\"open", V{"\"open\""}},
        {"", V{}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitNameList(c.text), c.items) << c.text;
}

TEST(StripQuotes, Table) {
    EXPECT_EQ(StripQuotes("\"my file.txt\""), "my file.txt");
    EXPECT_EQ(StripQuotes("\"open"), "open");
    EXPECT_EQ(StripQuotes("plain"), "plain");
    EXPECT_EQ(StripQuotes("a\"b\""), "a\"b\"");
    EXPECT_EQ(StripQuotes(""), "");
}

TEST(ParseCombine, Table) {
    using V = std::vector<std::string>;
    struct Case { std::string params; bool ok; std::string target; V parts; };
    const Case cases[] = {
        {"\"t.bin\" \"p1\" \"p2\"", true, "t.bin", V{"p1", "p2"}},
        {"\"t b.bin\" \"p 1\"", true, "t b.bin", V{"p 1"}},
        {"\"t.bin\"", true, "t.bin", V{}},
        {"\"t.bin\" \"p1\" junk", true, "t.bin", V{"p1", ""}},   // trailing text: one empty part
        {"\"t.bin\" \"p1", true, "t.bin", V{"p1"}},
        {"t.bin p1", false, "", V{}},
        {"", false, "", V{}},
    };
    for (const auto& c : cases) {
        std::string target;
        V parts;
        EXPECT_EQ(ParseCombine(c.params, target, parts), c.ok) << c.params;
        if (!c.ok) continue;
        EXPECT_EQ(target, c.target) << c.params;
        EXPECT_EQ(parts, c.parts) << c.params;
    }
}

}  // namespace
}  // namespace tessor::ftp
