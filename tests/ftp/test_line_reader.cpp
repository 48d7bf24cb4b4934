// The Telnet-aware line reader as a table: bytes in, lines and answers out.
#include <gtest/gtest.h>

#include "ftp/line_reader.h"

namespace tessor::ftp {
namespace {

struct Outcome {
    std::vector<std::string> Lines;
    // Telnet answers the reader produced, appended across all bytes of the input.
    std::string Answer;
    std::string Rest;   // what is still in the reader's line (unfinished)
};

// Each input gets a fresh reader fed one byte at a time. Each time Feed reports a finished line,
// the line is taken at once, and whatever is left unfinished at the end goes to Rest.
Outcome Feed(const std::string& bytes) {
    TTelnetLineReader reader;
    Outcome out;
    for (unsigned char b : bytes)
        if (reader.Feed(b, out.Answer)) out.Lines.push_back(reader.TakeLine());
    out.Rest = reader.TakeLine();
    return out;
}

// Builds a byte string from ints, so NUL and values above 127 can be written directly.
std::string B(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s.push_back(static_cast<char>(b));
    return s;
}

// The Telnet interpret-as-command byte.
constexpr int IAC = 255;

TEST(LineReader, Table) {
    struct Case {
        const char* name;
        std::string in;
        std::vector<std::string> lines;
        std::string answer;
    };
    // Inputs holding NUL use an explicit length because a literal alone ends at its first NUL. The
    // answers show WILL refused with DONT and DO refused with WONT for the same option, while
    // WONT, DONT and unknown commands get no answer.
    const Case cases[] = {
        {"CR LF", "NOOP\r\n", {"NOOP"}, ""},
        {"bare LF", "NOOP\n", {"NOOP"}, ""},
        {"CR NUL", std::string("NOOP\r\0", 6), {"NOOP"}, ""},
        {"empty line", "\r\n", {""}, ""},
        {"two lines", "A\r\nB\n", {"A", "B"}, ""},
        {"CR inside stays", "A\rB\r\n", {"A\rB"}, ""},
        {"CR CR LF keeps both", "A\r\r\n", {"A\r\r"}, ""},
        {"NUL in line kept", std::string("A\0B\n", 4), {std::string("A\0B", 3)}, ""},
        {"IAC IAC is one 255", "A" + B({IAC, IAC}) + "B\r\n", {"A" + B({255}) + "B"}, ""},
        {"IAC EC removes last", "ABX" + B({IAC, 247}) + "C\r\n", {"ABC"}, ""},
        {"IAC EC on empty line", B({IAC, 247}) + "A\n", {"A"}, ""},
        {"IAC EL empties", "GARBAGE" + B({IAC, 248}) + "NOOP\r\n", {"NOOP"}, ""},
        {"IAC IP drops to DM", "JUNK" + B({IAC, 244}) + "lost" + B({IAC, 242}) + "NOOP\r\n", {"NOOP"}, ""},
        {"IP: bytes after IAC until DM dropped",
         B({IAC, 244, 'x', IAC, 'y', 'z', 242}) + "OK\n", {"OK"}, ""},
        {"IP swallows line ends", B({IAC, 244}) + "A\r\n" + B({IAC, 242}) + "B\n", {"B"}, ""},
        {"WILL answered DONT", B({IAC, 251, 1}) + "A\n", {"A"}, B({IAC, 254, 1})},
        {"DO answered WONT", B({IAC, 253, 3}) + "A\n", {"A"}, B({IAC, 252, 3})},
        {"WONT consumed", B({IAC, 252, 1}) + "A\n", {"A"}, ""},
        {"DONT consumed", B({IAC, 254, 1}) + "A\n", {"A"}, ""},
        {"AO answered", "A" + B({IAC, 245}) + "B\n", {"AB"}, B({IAC, 244, IAC, 242})},
        {"other command ignored", "A" + B({IAC, 241}) + "B\n", {"AB"}, ""},
        {"subnegotiation dropped", "A" + B({IAC, 250, 24, 'x', '\n', IAC, 1, IAC, 240}) + "B\n", {"AB"}, ""},
        {"CR then IAC", "A\r" + B({IAC, IAC}) + "\n", {"A\r" + B({255})}, ""},
        {"CR then DO", "A\r" + B({IAC, 253, 5}) + "\n", {"A\r"}, B({IAC, 252, 5})},
        {"line in pieces after WILL", "US" + B({IAC, 251, 31}) + "ER x\r\n", {"USER x"}, B({IAC, 254, 31})},
    };
    // Each case runs on a fresh reader, and its name is printed when a check fails.
    for (const auto& c : cases) {
        Outcome out = Feed(c.in);
        EXPECT_EQ(out.Lines, c.lines) << c.name;
        EXPECT_EQ(out.Answer, c.answer) << c.name;
    }
}

TEST(LineReader, UnfinishedLineIsNotReturned) {
    // Without an end of line, no line is returned and the bytes stay in the reader.
    Outcome out = Feed("NOOP");
    EXPECT_TRUE(out.Lines.empty());
    EXPECT_EQ(out.Rest, "NOOP");
    TTelnetLineReader reader;
    std::string answer;
    for (char c : std::string("PWD")) reader.Feed(static_cast<unsigned char>(c), answer);
    // InMidLine reports that bytes are waiting without a line end.
    EXPECT_TRUE(reader.InMidLine());
}

TEST(LineReader, LongLineIsCutAndFlagged) {
    TTelnetLineReader reader;
    std::string answer;
    const size_t max = TTelnetLineReader::kMaxLineLength;
    // One hundred bytes past the limit, followed by CR LF.
    std::string big(max + 100, 'a');
    bool ended = false;
    // ended keeps only the result for the last byte, which must be true at the final LF.
    for (unsigned char b : big + "\r\n") ended = reader.Feed(b, answer);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(reader.LineTooLong());
    // The line is cut to exactly kMaxLineLength. TakeLine also clears the flag, as the next check
    // shows.
    EXPECT_EQ(reader.TakeLine().size(), max);
    // The next line starts fresh.
    EXPECT_FALSE(reader.LineTooLong());
    for (unsigned char b : std::string("NOOP\n")) ended = reader.Feed(b, answer);
    ASSERT_TRUE(ended);
    EXPECT_FALSE(reader.LineTooLong());
    EXPECT_EQ(reader.TakeLine(), "NOOP");
}

TEST(LineReader, LineAtTheBoundIsNotTooLong) {
    TTelnetLineReader reader;
    std::string answer;
    for (unsigned char b : std::string(TTelnetLineReader::kMaxLineLength, 'b') + "\n") reader.Feed(b, answer);
    // A line of exactly kMaxLineLength bytes is kept whole and not flagged.
    EXPECT_FALSE(reader.LineTooLong());
    EXPECT_EQ(reader.TakeLine().size(), TTelnetLineReader::kMaxLineLength);
}

}  // namespace
}  // namespace tessor::ftp
