// CRC-32, MD5 over stream ranges and the name parsing of the checksum commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <atomic>
#include <map>

#include "common/md5.h"
#include "engine_fixture.h"
#include "ftp/checksum.h"
#include "ftp/server.h"
#include "ftp/server_context.h"
#include "ftp/stream.h"

namespace tessor::ftp {
namespace {

// A read-only stream over a string that hands out at most `piece` bytes per
// read, so the range loops have to ask more than once.
class TPieceStream : public TStream {
public:
    // A piece of 7 means the 300-byte sample takes 43 reads (42 of 7 bytes, then 6), so any code
    // that reads it must keep asking until Read returns 0.
    explicit TPieceStream(std::string data, size_t piece = 7) : data_(std::move(data)), piece_(piece) {}
    int64_t Size() const override { return static_cast<int64_t>(data_.size()); }
    int64_t Position() const override { return pos_; }
    // Negative positions clamp to 0. Positions past the end are kept, and Read then returns 0 at
    // once.
    void Seek(int64_t p) override { pos_ = std::max<int64_t>(p, 0); }
    size_t Read(void* buffer, size_t count) override {
        if (pos_ >= Size()) return 0;
        // n is the smallest of the request, the piece size and what is left. For example, at pos_
        // 294 with count 4096 and piece 7, only 6 bytes remain, so n is 6. The check above keeps
        // the subtraction from wrapping.
        size_t n = std::min({count, piece_, data_.size() - static_cast<size_t>(pos_)});
        std::memcpy(buffer, data_.data() + pos_, n);
        pos_ += static_cast<int64_t>(n);
        return n;
    }
    // The stream is read-only, so a write or resize from the code under test throws and fails the
    // test instead of passing silently.
    void Write(const void*, size_t) override { throw std::runtime_error("read-only"); }
    void SetSize(int64_t) override { throw std::runtime_error("read-only"); }

private:
    std::string data_;
    size_t piece_;
    int64_t pos_ = 0;
};

// Character i is 'A' + (7i mod 26); for example, i = 4 gives 28 mod 26 = 2, so 'C'. Since 7 and 26
// share no factor, each run of 26 holds every letter once, so different ranges give different
// checksums.
std::string Sample() {
    std::string s;
    for (int i = 0; i < 300; ++i) s += static_cast<char>('A' + (i * 7) % 26);
    return s;
}

// Each case compares the one-shot Crc32 with a fixed value. The empty input must give 0, which
// later matches the "00000000" answer for empty ranges.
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

// Feeding the sample in 13-byte chunks ends with a one-byte chunk, since 300 = 23 × 13 + 1. The
// min keeps that last Update inside the string, and the combined value must equal the one-shot
// Crc32.
TEST(Crc32, IncrementalEqualsWhole) {
    const std::string data = Sample();
    TCrc32 crc;
    for (size_t i = 0; i < data.size(); i += 13) crc.Update(data.data() + i, std::min<size_t>(13, data.size() - i));
    EXPECT_EQ(crc.Value(), Crc32(data));
}

// CrcHex always pads to eight uppercase hex digits, even for zero.
TEST(Crc32, HexIsEightUpperCaseDigits) {
    EXPECT_EQ(CrcHex(0xCBF43926u), "CBF43926");
    EXPECT_EQ(CrcHex(0x0000ABCDu), "0000ABCD");
    EXPECT_EQ(CrcHex(0), "00000000");
}

// These cases pin the range rules. A finish of 0 means up to the end, and finish is exclusive, so
// 10..20 covers 10 bytes. A finish past the size stops at the end. A start at or beyond the end,
// or a finish at or before start, gives the CRC of no bytes.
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
        // A fresh stream per case, so the position left by one call cannot affect the next.
        TPieceStream stream(data);
        EXPECT_EQ(CrcOfRange(stream, c.start, c.finish), c.expected) << c.start << ".." << c.finish;
    }
}

// A piece of 2 forces five reads for the nine bytes, and the result must still match the
// whole-string CRC.
TEST(CrcOfRange, KnownFileCrc) {
    TPieceStream stream("123456789", 2);
    EXPECT_EQ(CrcOfRange(stream, 0, 0), "CBF43926");
}

// MD5 follows the same range rules as the CRC. Each expected value is the MD5Hex of the bytes the
// range should cover, so an empty range must give the digest of the empty string.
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

// Digests come back as uppercase hex. Reading "abc" one byte per call checks that the digest is
// built up across reads.
TEST(Md5OfRange, KnownDigests) {
    TPieceStream empty("");
    EXPECT_EQ(Md5OfRange(empty, 0, 0), "D41D8CD98F00B204E9800998ECF8427E");
    TPieceStream abc("abc", 1);
    EXPECT_EQ(Md5OfRange(abc, 0, 0), "900150983CD24FB0D6963F7D28E17F72");
}

// Quoted names keep their blanks, and unquoted names stop at the first blank. Each number that is
// negative, overflowing or not an integer becomes 0 without shifting the next one; for example,
// "99999… 1" gives start 0 and finish 1. A leading blank leaves the name empty.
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

// Items split on commas outside quotes. Leading blanks are dropped but trailing ones kept, empty
// items are skipped, quotes stay in the item, and an unclosed quote gets its closing quote added.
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

// Quotes are removed only when the text begins with one: the leading quote goes, plus a trailing
// one if present. "a\"b\"" therefore comes back unchanged.
TEST(StripQuotes, Table) {
    EXPECT_EQ(StripQuotes("\"my file.txt\""), "my file.txt");
    EXPECT_EQ(StripQuotes("\"open"), "open");
    EXPECT_EQ(StripQuotes("plain"), "plain");
    EXPECT_EQ(StripQuotes("a\"b\""), "a\"b\"");
    EXPECT_EQ(StripQuotes(""), "");
}

// The target must be quoted, or the call returns false. Unquoted text after the last quoted part
// adds one empty part. Output is checked only for successful cases.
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

// --- the commands through the engine ------------------------------------------

using testing::EngineFixture;
using testing::TestClient;
using Lines = std::vector<std::string>;

// Counts the streams alive so a test can see that every one was released.
class TCountedStream : public TPieceStream {
public:
    // A piece of 100 reads the sample in three calls. Construction counts the stream as alive, and
    // destruction uncounts it, so a leaked stream leaves the counter above zero.
    TCountedStream(std::string data, std::atomic<int>& alive) : TPieceStream(std::move(data), 100), alive_(alive) {
        ++alive_;
    }
    ~TCountedStream() override { --alive_; }

private:
    // This refers to the fixture's counter, so every stream must be destroyed before the fixture;
    // TearDown checks this after the engine stops.
    std::atomic<int>& alive_;
};

// A host without checksum support: the service's own situation.
class ChecksumWithoutHookTest : public EngineFixture {
protected:
    // No checksum hook is assigned. The combine hook logs the target and then each part in the
    // order received, so the test sees both the resolved names and their order.
    void SetUp() override {
        Server.Events.OnUserLogin = SimpleLogin("bob", "secret");
        Server.Events.OnChangeDirectory = [](Ctx&, std::string&) {};
        Server.Events.OnCombineFiles = [this](Ctx&, Str target, const std::vector<std::string>& parts) {
            Combined.push_back(target);
            for (const auto& p : parts) Combined.push_back(p);
        };
    }
    Lines Combined;
};

// Before login, XCRC, MD5, MMD5 and COMB get 530, but XMD5 is not understood at all. After login,
// XCRC is a 550 "not implemented", while MD5, MMD5 and XMD5 stay 500. The echo upper-cases the
// command word, so "md5" comes back as 'MD5 a.txt'.
TEST_F(ChecksumWithoutHookTest, AnswersBeforeAndAfterLogin) {
    Start();
    TestClient c = Connect();
    const std::vector<std::pair<std::string, Lines>> before = {
        {"XCRC a.txt", {"530 Not logged in."}},
        {"MD5 a.txt", {"530 Not logged in."}},
        {"MMD5 a.txt, b.txt", {"530 Not logged in."}},
        {"XMD5 a.txt", {"500 'XMD5 a.txt': command not understood."}},
        {"COMB \"t\" \"a\"", {"530 Not logged in."}},
    };
    for (const auto& [line, reply] : before) EXPECT_EQ(c.Command(line).Lines, reply) << line;
    LogIn(c, "bob", "secret");
    const std::vector<std::pair<std::string, Lines>> after = {
        {"XCRC a.txt 0 10", {"550 \"XCRC\" Command not implemented."}},
        {"XCRC", {"550 \"XCRC\" Command not implemented."}},
        {"MD5 a.txt", {"500 'MD5 a.txt': command not understood."}},
        {"md5 a.txt", {"500 'MD5 a.txt': command not understood."}},
        {"MMD5 a.txt, b.txt", {"500 'MMD5 a.txt, b.txt': command not understood."}},
        {"XMD5 a.txt", {"500 'XMD5 a.txt': command not understood."}},
    };
    for (const auto& [line, reply] : after) EXPECT_EQ(c.Command(line).Lines, reply) << line;
}

// After CWD /up, relative names are joined to /up, absolute ones are kept, and "../p3" resolves to
// /p3. Unquoted parameters get 501, and the hook is never called.
TEST_F(ChecksumWithoutHookTest, CombPassesResolvedPartsInOrder) {
    Start();
    TestClient c = Connect();
    LogIn(c, "bob", "secret");
    ASSERT_EQ(c.Command("CWD /up").Code, 250);
    EXPECT_EQ(c.Command("COMB \"whole.bin\" \"part 1\" \"/abs/part2\" \"../p3\"").Lines,
              Lines{"250 File Operation Successful"});
    EXPECT_EQ(Combined, (Lines{"/up/whole.bin", "/up/part 1", "/abs/part2", "/p3"}));
    Combined.clear();
    EXPECT_EQ(c.Command("COMB whole.bin part1").Lines, Lines{"501 Error in parameters to COMB"});
    EXPECT_TRUE(Combined.empty());
}

// A TFTPError thrown by the hook becomes a 550 reply carrying its message.
TEST_F(ChecksumWithoutHookTest, CombHookRefusal) {
    Server.Events.OnCombineFiles = [](Ctx&, Str, const std::vector<std::string>&) {
        throw TFTPError("parts missing");
    };
    Start();
    TestClient c = Connect();
    LogIn(c, "bob", "secret");
    EXPECT_EQ(c.Command("COMB \"t\" \"a\"").Lines, Lines{"550 parts missing"});
}

// With no combine hook, the "not implemented" answer comes even without a login, so this check
// runs before the login gate.
TEST_F(ChecksumWithoutHookTest, CombWithoutHookIsNotImplementedEvenBeforeLogin) {
    Server.Events.OnCombineFiles = nullptr;
    Start();
    TestClient c = Connect();
    EXPECT_EQ(c.Command("COMB \"t\" \"a\"").Lines, Lines{"550 \"COMB\" Command not implemented."});
}

// A host that hands out streams over files kept in memory.
class ChecksumTest : public EngineFixture {
protected:
    // Files are keyed by absolute path. The hook counts each open, logs each name asked for, and
    // throws while Failing is set. For an unknown name it leaves the stream empty, which the
    // engine answers with a local-error reply.
    void SetUp() override {
        Files["/crc.txt"] = "123456789";
        Files["/data.bin"] = Sample();
        Files["/my file.txt"] = "hello world";
        Files["/sub/x"] = "abc";
        auto& e = Server.Events;
        e.OnUserLogin = SimpleLogin("bob", "secret");
        e.OnChangeDirectory = [](Ctx&, std::string&) {};
        e.OnCRCFile = [this](Ctx&, Str name, std::unique_ptr<TStream>& stream) {
            ++Opened;
            Asked.push_back(name);
            if (Failing) throw TFTPError("disk gone");
            auto it = Files.find(name);
            if (it != Files.end()) stream = std::make_unique<TCountedStream>(it->second, Alive);
        };
    }
    // The base TearDown runs first so the engine has let go of every stream before the live count
    // is checked.
    void TearDown() override {
        EngineFixture::TearDown();
        EXPECT_EQ(Alive.load(), 0) << "a stream was not released";
    }
    TestClient LoggedIn() {
        TestClient c = Connect();
        LogIn(c, "bob", "secret");
        return c;
    }
    void Check(TestClient& c, const std::vector<std::pair<std::string, Lines>>& table) {
        for (const auto& [line, reply] : table) EXPECT_EQ(c.Command(line).Lines, reply) << line;
    }

    std::map<std::string, std::string> Files;
    Lines Asked;
    std::atomic<int> Alive{0};
    std::atomic<int> Opened{0};
    // Failing is atomic because the test flips it while the hook reads it inside the engine.
    std::atomic<bool> Failing{false};
};

std::string Crc(const std::string& s) { return CrcHex(Crc32(s)); }

// "data.bin 5000" starts past the 300 bytes, so it gives the CRC of nothing. The unquoted "my
// file.txt" asks for "my", which is missing. A bare XCRC gets 501 before any stream is asked for.
TEST_F(ChecksumTest, XcrcWholeFileAndRanges) {
    Start();
    TestClient c = LoggedIn();
    const std::string data = Sample();
    Check(c, {
        {"XCRC crc.txt", {"250 CBF43926"}},
        {"XCRC data.bin 0 0", {"250 " + Crc(data)}},
        {"XCRC data.bin 10 20", {"250 " + Crc(data.substr(10, 10))}},
        {"XCRC data.bin 10", {"250 " + Crc(data.substr(10))}},
        {"XCRC data.bin 5000", {"250 00000000"}},
        {"XCRC /sub/x", {"250 " + Crc("abc")}},
        {"XCRC \"my file.txt\"", {"250 " + Crc("hello world")}},
        {"XCRC \"my file.txt\" 6", {"250 " + Crc("world")}},
        {"XCRC my file.txt", {"550 Requested action aborted: local error in processing."}},
        {"XCRC missing.txt", {"550 Requested action aborted: local error in processing."}},
        {"XCRC", {"501 Error in parameters to XCRC"}},
    });
    // The bare XCRC did not reach the hook, so the last name asked for is still the missing file.
    EXPECT_EQ(Asked.back(), "/missing.txt");
    EXPECT_EQ(Asked[Asked.size() - 2], "/my");   // without quotes the name ends at the blank
}

TEST_F(ChecksumTest, FeatAndHelpOfferTheChecksums) {
    Start();
    TestClient c = Connect();
    const Lines feat = c.Command("FEAT").Lines;
    // This takes the last four FEAT lines and assumes the reply has at least four.
    const Lines tail(feat.end() - 4, feat.end());
    EXPECT_EQ(tail, (Lines{" XCRC filename;start;end", " XMD5 filename;start;end",
                           " Compliance Level: 20020901 (IETF mlst-16)", "211 End of extentions."}));
    EXPECT_EQ(c.Command("HELP MMD5").Lines, Lines{"214 Syntax: MMD5 [Filepath1], [Filepath2] [...]"});
}

// With the hook present, XMD5 now gets the login gate (530) rather than 500. MD5 answers 251 and
// takes the whole text as the name, so unquoted "my file.txt" works and the quoted form fails. Its
// failures are 504, where XMD5's are 550.
TEST_F(ChecksumTest, Md5AndXmd5Agree) {
    Start();
    TestClient c = Connect();
    EXPECT_EQ(c.Command("XMD5 data.bin").Lines, Lines{"530 Not logged in."});   // the hook exists: gate applies
    LogIn(c, "bob", "secret");
    const std::string data = Sample();
    const std::string whole = MD5Hex(data);
    Check(c, {
        {"MD5 data.bin", {"251 " + whole}},
        {"XMD5 data.bin", {"250 " + whole}},
        {"XMD5 data.bin 0 300", {"250 " + whole}},
        {"XMD5 data.bin 0 99999", {"250 " + whole}},
        {"XMD5 data.bin 10 20", {"250 " + MD5Hex(data.substr(10, 10))}},
        {"XMD5 \"my file.txt\" 0 5", {"250 " + MD5Hex("hello")}},
        {"MD5 my file.txt", {"251 " + MD5Hex("hello world")}},   // MD5 takes the whole text as the name
        {"MD5 \"my file.txt\"", {"504 Requested action aborted: local error in processing."}},
        {"MD5 nothing", {"504 Requested action aborted: local error in processing."}},
        {"XMD5 nothing", {"550 Requested action aborted: local error in processing."}},
        {"XMD5", {"501 Error in parameters to XMD5"}},
    });
}

// When the cache hook fills in a sum, that sum is the reply; no stream is opened and the verify
// hook is not called. Otherwise the digest is computed from a stream, and verify receives the path
// and that digest.
TEST_F(ChecksumTest, Md5CacheShortCutsTheStream) {
    Server.Events.OnMD5Cache = [](Ctx&, Str name, std::string& sum) {
        if (name == "/crc.txt") sum = "0123456789ABCDEF0123456789ABCDEF";
    };
    std::vector<std::pair<std::string, std::string>> verified;
    Server.Events.OnMD5Verify = [&verified](Ctx&, Str name, Str sum) { verified.emplace_back(name, sum); };
    Start();
    TestClient c = LoggedIn();
    Check(c, {{"MD5 crc.txt", {"251 0123456789ABCDEF0123456789ABCDEF"}}});
    EXPECT_EQ(Opened.load(), 0);
    EXPECT_TRUE(verified.empty());
    Check(c, {{"MD5 data.bin", {"251 " + MD5Hex(Sample())}}});
    EXPECT_EQ(Opened.load(), 1);
    ASSERT_EQ(verified.size(), 1u);
    EXPECT_EQ(verified[0], (std::pair<std::string, std::string>{"/data.bin", MD5Hex(Sample())}));
}

// The reply is 252 with each name exactly as sent (quotes kept), a blank, then its digest, with
// pairs joined by a bare comma. A single missing file fails the whole command with 504, wherever
// it sits. A list that is only commas and blanks is 501.
TEST_F(ChecksumTest, Mmd5Pairs) {
    Start();
    TestClient c = LoggedIn();
    Check(c, {
        {"MMD5 \"my file.txt\", crc.txt",
         {"252 \"my file.txt\" " + MD5Hex("hello world") + ",crc.txt " + MD5Hex("123456789")}},
        {"MMD5 crc.txt", {"252 crc.txt " + MD5Hex("123456789")}},
        {"MMD5 crc.txt, missing.txt", {"504 Requested action aborted: local error in processing."}},
        {"MMD5 missing.txt, crc.txt", {"504 Requested action aborted: local error in processing."}},
        {"MMD5", {"501 Error in parameters to MMD5"}},
        {"MMD5 , ,", {"501 Error in parameters to MMD5"}},
    });
}

// The hook's message replaces the text, but the code stays each command's own: 550 for XCRC and
// XMD5, 504 for MD5 and MMD5. Clearing Failing shows the error left no lasting state.
TEST_F(ChecksumTest, HookFailureUsesTheEntryCode) {
    Start();
    TestClient c = LoggedIn();
    Failing = true;
    Check(c, {
        {"XCRC crc.txt", {"550 disk gone"}},
        {"XMD5 crc.txt", {"550 disk gone"}},
        {"MD5 crc.txt", {"504 disk gone"}},
        {"MMD5 crc.txt", {"504 disk gone"}},
    });
    Failing = false;
    Check(c, {{"XCRC crc.txt", {"250 CBF43926"}}});
}

// Names resolve against the current directory: "x" under /sub becomes /sub/x, and "../crc.txt"
// becomes /crc.txt, as the logged names show.
TEST_F(ChecksumTest, ChecksumsFollowTheCurrentDirectory) {
    Start();
    TestClient c = LoggedIn();
    ASSERT_EQ(c.Command("CWD sub").Code, 250);
    Check(c, {{"XCRC x", {"250 " + Crc("abc")}}, {"XCRC ../crc.txt", {"250 CBF43926"}}});
    EXPECT_EQ(Asked, (Lines{"/sub/x", "/crc.txt"}));
}

}  // namespace
}  // namespace tessor::ftp
