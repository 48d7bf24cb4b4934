// Reply model: code rules, text splitting, empty-text fill, wire forms, parsing.
#include <gtest/gtest.h>

#include "ftp/reply.h"

namespace tessor::ftp {
namespace {

using Lines = std::vector<std::string>;

// The line list is written directly instead of through SetText, so empty lines stay in place
// without being split or trimmed.
TReplyFTP Make(int code, Lines text, TReplyFormat format = TReplyFormat::rfNormal) {
    TReplyFTP r(code, "");
    r.Text() = std::move(text);
    r.ReplyFormat = format;
    return r;
}

// In the normal format every line but the last carries "code-" and the last carries "code ".
// Indented format drops the code from middle lines and prefixes them with a space. Empty text is
// filled by the code's hundreds digit, from 1xx to 5xx, while 600 gets no fill. Code 0 sends the
// lines raw, and with no lines it sends nothing at all.
TEST(ReplyWire, Forms) {
    struct Case {
        const char* name;
        TReplyFTP reply;
        std::string wire;
    };
    const Case cases[] = {
        {"greeting", Make(220, {"", "", "          TESSOR FTP Server ready.", "", ""}),
         "220-\r\n220-\r\n220-          TESSOR FTP Server ready.\r\n220-\r\n220 \r\n"},
        {"three lines normal", Make(211, {"a", "b", "c"}), "211-a\r\n211-b\r\n211 c\r\n"},
        {"three lines indented", Make(211, {"a", "b", "c"}, TReplyFormat::rfIndentMidLines),
         "211-a\r\n b\r\n211 c\r\n"},
        {"one line normal", Make(200, {"x"}), "200 x\r\n"},
        {"one line indented", Make(200, {"x"}, TReplyFormat::rfIndentMidLines), "200 x\r\n"},
        {"feature list", Make(211, {"Extensions supported:", "SIZE", "MDTM", "End of extentions."},
                              TReplyFormat::rfIndentMidLines),
         "211-Extensions supported:\r\n SIZE\r\n MDTM\r\n211 End of extentions.\r\n"},
        {"bare 200 filled", Make(200, {}), "200 Ok\r\n"},
        {"bare 150 filled", Make(150, {}), "150 Information\r\n"},
        {"bare 350 filled", Make(350, {}), "350 Temporary Error\r\n"},
        {"bare 450 filled", Make(450, {}), "450 Permanent Error\r\n"},
        {"bare 500 filled", Make(500, {}), "500 Unknown Internal Error\r\n"},
        {"bare 600 stays bare", Make(600, {}), "600\r\n"},
        {"no code", Make(0, {"raw one", "raw two"}), "raw one\r\nraw two\r\n"},
        {"no code no text", Make(0, {}), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.reply.FormatWire(), c.wire) << c.name;
}

// FormatWire fills empty text only in its output; the reply itself stays empty. FillEmptyText does
// not replace text that is already present.
TEST(ReplyWire, FillDoesNotChangeTheReplyItself) {
    TReplyFTP r(200, "");
    (void)r.FormatWire();
    EXPECT_TRUE(r.Text().empty());
    r.FillEmptyText();
    EXPECT_EQ(r.Text(), Lines{"Ok"});
    r.FillEmptyText();   // a reply with text keeps it
    EXPECT_EQ(r.Text(), Lines{"Ok"});
}

// Accepted codes run from 100 to 999. SetCodeText trims spaces, and blank text gives code 0.
// Letters, or two or four digits, are rejected with the original text in the message.
TEST(ReplyCode, ValidAndInvalidValues) {
    TReplyFTP r;
    for (int ok : {100, 200, 999}) {
        EXPECT_NO_THROW(r.SetCode(ok)) << ok;
        EXPECT_EQ(r.Code(), ok);
    }
    for (int bad : {99, 1000, -5, 1}) {
        try {
            r.SetCode(bad);
            ADD_FAILURE() << "accepted " << bad;
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), "Reply Code is not valid: " + std::to_string(bad));
        }
    }
    const std::pair<const char*, int> texts[] = {{"250", 250}, {" 331 ", 331}, {"", 0}, {"   ", 0}};
    for (const auto& [text, code] : texts) {
        r.SetCodeText(text);
        EXPECT_EQ(r.Code(), code) << text;
    }
    for (const char* bad : {"abc", "12", "2000", "2x0"}) {
        try {
            r.SetCodeText(bad);
            ADD_FAILURE() << "accepted " << bad;
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Reply Code is not valid: ") + bad);
        }
    }
}

// Setting the same code keeps the text. Any different code, including 0, clears it.
TEST(ReplyCode, DifferentCodeClearsTextSameCodeKeepsIt) {
    TReplyFTP r(200, "kept");
    r.SetCode(200);
    EXPECT_EQ(r.Text(), Lines{"kept"});
    r.SetCode(550);
    EXPECT_TRUE(r.Text().empty());
    r.SetReply(550, "again");
    r.SetCode(0);
    EXPECT_TRUE(r.Text().empty());
    EXPECT_EQ(r.Code(), 0);
}

// CR, LF and CRLF each end a line, and a single final terminator adds no empty line. In "a\r\r\n"
// a lone CR is followed by a CRLF, and in "a\n\rb" an LF is followed by a CR. Both therefore
// contain two terminators and give an empty line.
TEST(ReplyText, Splitting) {
    const std::pair<std::string, Lines> cases[] = {
        {"", {}},
        {"one", {"one"}},
        {"a\r\nb", {"a", "b"}},
        {"a\rb\nc", {"a", "b", "c"}},
        {"a\r\n", {"a"}},
        {"a\n", {"a"}},
        {"a\r", {"a"}},
        {"a\r\r\n", {"a", ""}},
        {"a\n\n", {"a", ""}},
        {"\r\n", {""}},
        {"a\n\rb", {"a", "", "b"}},
    };
    for (const auto& [text, lines] : cases) {
        TReplyFTP r;
        r.SetText(text);
        EXPECT_EQ(r.Text(), lines) << testing::PrintToString(text);
    }
}

// Assignment copies the code, the text and the format. Clear also resets the format to normal.
TEST(ReplyCopy, CopiesCodeTextAndFormat) {
    TReplyFTP a = Make(211, {"x", "y"}, TReplyFormat::rfIndentMidLines);
    TReplyFTP b(500, "old");
    b = a;
    EXPECT_EQ(b.Code(), 211);
    EXPECT_EQ(b.Text(), (Lines{"x", "y"}));
    EXPECT_EQ(b.ReplyFormat, TReplyFormat::rfIndentMidLines);
    b.Clear();
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(b.ReplyFormat, TReplyFormat::rfNormal);
}

// Parse removes each line's "code-" or "code " prefix. An indented middle line sets the indented
// format and loses its space. A middle line with neither prefix nor indent is kept as is. A bare
// "221" gives one empty line.
TEST(ReplyParse, ReadsBackWhatWasSent) {
    struct Case {
        Lines lines;
        int code;
        Lines text;
        TReplyFormat format;
    };
    const Case cases[] = {
        {{"200 Ok"}, 200, {"Ok"}, TReplyFormat::rfNormal},
        {{"220-", "220-", "220-          TESSOR FTP Server ready.", "220-", "220 "},
         220, {"", "", "          TESSOR FTP Server ready.", "", ""}, TReplyFormat::rfNormal},
        {{"211-a", " b", "211 c"}, 211, {"a", "b", "c"}, TReplyFormat::rfIndentMidLines},
        {{"211-a", "b", "211 c"}, 211, {"a", "b", "c"}, TReplyFormat::rfNormal},
        {{"221"}, 221, {""}, TReplyFormat::rfNormal},
    };
    for (const auto& c : cases) {
        TReplyFTP r = TReplyFTP::Parse(c.lines);
        EXPECT_EQ(r.Code(), c.code) << c.lines[0];
        EXPECT_EQ(r.Text(), c.text) << c.lines[0];
        EXPECT_EQ(r.ReplyFormat, c.format) << c.lines[0];
    }
}

// A line ends a reply when it starts with a digit and its leading digits are followed by a space
// or by the end of the line. A hyphen, a letter, a fourth digit or a leading space means the line
// is not an end marker.
TEST(ReplyParse, EndMarker) {
    const std::pair<const char*, bool> cases[] = {
        {"200 Ok", true}, {"200", true}, {"20", true}, {"200-x", false}, {"20a b", false},
        {" 200 x", false}, {"", false}, {"abc", false}, {"2000", false}, {"211 ", true},
    };
    for (const auto& [line, end] : cases) EXPECT_EQ(TReplyFTP::IsEndMarker(line), end) << line;
}

}  // namespace
}  // namespace tessor::ftp
