/*
 * Tests the text protocol of a service's control endpoint. Requests (STATUS, STOP, CONTINUE,
 * CONTROL n) are parsed strictly and must round-trip through FormatControlRequest. Replies are "OK
 * <state name>" or "ERR <text>", and error replies are cut to a single line within
 * kMaxControlLine. TLineAccumulator gathers incoming bytes into one bounded line. Most tests walk
 * a table of inputs and check either the parsed fields or that the input is refused.
 */
#include "platform/control_protocol.h"

#include <gtest/gtest.h>

#include <string>

namespace tessor::platform {
namespace {

// One table row holds the line given to the parser, whether it must be accepted, and the verb and
// code expected when it is. Refused rows leave Verb value-initialised and Code 0, and neither is
// checked.
struct TRequestCase {
    std::string Line;
    bool Valid;
    TControlVerb Verb;
    uint32_t Code;
};

// The table pins the exact syntax. Verbs must be upper case. CONTROL takes one space and plain
// decimal digits with no sign or leading zero, and the code must lie in 128..255. One trailing CR
// is tolerated, but no other whitespace, control or NUL byte is. A 300-byte line is refused as
// well.
TEST(ControlProtocol, ParsesRequestsAndRefusesEverythingElse) {
    const TRequestCase cases[] = {
        {"STATUS", true, TControlVerb::Status, 0},
        {"STATUS\r", true, TControlVerb::Status, 0},
        {"STOP", true, TControlVerb::Stop, 0},
        {"CONTINUE", true, TControlVerb::Continue, 0},
        {"CONTROL 128", true, TControlVerb::Control, 128},
        {"CONTROL 135", true, TControlVerb::Control, 135},
        {"CONTROL 255", true, TControlVerb::Control, 255},
        {"CONTROL 127", false, {}, 0},
        {"CONTROL 256", false, {}, 0},
        {"CONTROL 0", false, {}, 0},
        {"CONTROL 1", false, {}, 0},
        {"CONTROL 0135", false, {}, 0},
        {"CONTROL 4294967431", false, {}, 0},   // 2^32 + 135 must not wrap into range
        {"CONTROL -135", false, {}, 0},
        {"CONTROL +135", false, {}, 0},
        {"CONTROL 13a", false, {}, 0},
        {"CONTROL", false, {}, 0},
        {"CONTROL ", false, {}, 0},
        {"CONTROL  135", false, {}, 0},
        {"CONTROL 135 ", false, {}, 0},
        {"status", false, {}, 0},
        {"STATUS ", false, {}, 0},
        {" STATUS", false, {}, 0},
        {"STOPX", false, {}, 0},
        {"PAUSE", false, {}, 0},
        {"", false, {}, 0},
        {"\r", false, {}, 0},
        {std::string("STATUS\0", 7), false, {}, 0},
        {"STAT\x01US", false, {}, 0},
        {"\xff\xfe", false, {}, 0},
        {std::string(300, 'A'), false, {}, 0},
    };
    // SCOPED_TRACE prints the line of a failing row, since the loop alone would not say which row
    // broke.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Line);
        const TRequestParse parse = ParseControlRequest(c.Line);
        // ASSERT ends the row before an empty optional would be dereferenced when acceptance comes
        // out wrong.
        ASSERT_EQ(parse.Request.has_value(), c.Valid);
        if (c.Valid) {
            EXPECT_EQ(parse.Request->Verb, c.Verb);
            EXPECT_EQ(parse.Request->Code, c.Code);
        } else {
            // Every refusal must carry a non-empty reason text.
            EXPECT_FALSE(parse.Error.empty());
        }
    }
}

// Each formatted request must end in a newline. It must also parse back to the same verb and code
// once that newline is cut off, because ParseControlRequest takes a line without its terminator.
TEST(ControlProtocol, FormattedRequestsParseBack) {
    const TControlRequest requests[] = {
        {TControlVerb::Status, 0}, {TControlVerb::Stop, 0}, {TControlVerb::Continue, 0},
        {TControlVerb::Control, 128}, {TControlVerb::Control, 137}, {TControlVerb::Control, 255}};
    for (const auto& request : requests) {
        const std::string line = FormatControlRequest(request);
        ASSERT_EQ(line.back(), '\n');
        const auto parse = ParseControlRequest(std::string_view(line).substr(0, line.size() - 1));
        ASSERT_TRUE(parse.Request) << line;
        EXPECT_EQ(parse.Request->Verb, request.Verb);
        EXPECT_EQ(parse.Request->Code, request.Code);
    }
}

// Each service state has a lower-case name, with a space between words. The name, the OK reply
// built from it and the parse of that reply must all agree. Names match case-sensitively, so
// "Running" and the empty name are refused.
TEST(ControlProtocol, StateNamesRoundTrip) {
    const std::pair<TServiceState, std::string> names[] = {
        {TServiceState::Stopped, "stopped"},
        {TServiceState::StartPending, "start pending"},
        {TServiceState::StopPending, "stop pending"},
        {TServiceState::Running, "running"},
        {TServiceState::ContinuePending, "continue pending"},
        {TServiceState::PausePending, "pause pending"},
        {TServiceState::Paused, "paused"},
    };
    for (const auto& [state, name] : names) {
        EXPECT_EQ(ServiceStateName(state), name);
        EXPECT_EQ(FormatOkReply(state), "OK " + name + "\n");
        const auto reply = ParseControlReply("OK " + name);
        ASSERT_TRUE(reply) << name;
        EXPECT_TRUE(reply->Ok);
        EXPECT_EQ(reply->State, state);
    }
    EXPECT_FALSE(ParseServiceStateName("Running"));
    EXPECT_FALSE(ParseServiceStateName(""));
}

// OK needs exactly one space and a known state name. A bare ERR parses with the error "refused",
// and one trailing CR is dropped. An FTP-style line such as "220 hello" and an over-long ERR line
// are not well formed.
TEST(ControlProtocol, ParsesReplies) {
    struct TCase {
        std::string Line;
        bool WellFormed, Ok;
        std::string Error;
    };
    const TCase cases[] = {
        {"OK running", true, true, ""},
        {"OK running\r", true, true, ""},
        {"ERR access denied", true, false, "access denied"},
        {"ERR", true, false, "refused"},
        {"OK", false, false, ""},
        {"OK runnin", false, false, ""},
        {"OK  running", false, false, ""},
        {"ok running", false, false, ""},
        {"ERRx", false, false, ""},
        {"", false, false, ""},
        {"220 hello", false, false, ""},
        {"ERR " + std::string(400, 'x'), false, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Line);
        const auto reply = ParseControlReply(c.Line);
        ASSERT_EQ(reply.has_value(), c.WellFormed);
        if (!reply) continue;
        EXPECT_EQ(reply->Ok, c.Ok);
        // Error text is compared only for ERR replies; what an OK reply's Error holds is left
        // unchecked.
        if (!c.Ok) {
            EXPECT_EQ(reply->Error, c.Error);
        }
    }
}

// FormatErrorReply turns CR and LF into spaces, so "line one\r\nline two" gets two spaces. It
// replaces empty text with "refused". It keeps the whole reply, "ERR " and newline included,
// within kMaxControlLine.
TEST(ControlProtocol, ErrorRepliesAreOneBoundedLine) {
    EXPECT_EQ(FormatErrorReply("no"), "ERR no\n");
    EXPECT_EQ(FormatErrorReply("line one\r\nline two"), "ERR line one  line two\n");
    EXPECT_EQ(FormatErrorReply(""), "ERR refused\n");

    const std::string longText(1000, 'x');
    const std::string reply = FormatErrorReply(longText);
    EXPECT_LE(reply.size(), kMaxControlLine);
    // The only newline is the terminator, so a long text is never split across lines.
    EXPECT_EQ(reply.find('\n'), reply.size() - 1);
    const auto parsed = ParseControlReply(std::string_view(reply).substr(0, reply.size() - 1));
    ASSERT_TRUE(parsed);
    EXPECT_FALSE(parsed->Ok);

    // Cutting a long Russian text never leaves half a UTF-8 character behind.
    std::string russian;
    while (russian.size() < 600) russian += "ошибка ";
    const std::string cut = FormatErrorReply(russian);
    EXPECT_LE(cut.size(), kMaxControlLine);
    // This drops the 4-byte "ERR " prefix and the final newline, leaving only the kept part of the
    // text.
    const std::string body = cut.substr(4, cut.size() - 5);
    EXPECT_TRUE(russian.starts_with(body));
    const unsigned char last = static_cast<unsigned char>(body.back());
    // The last kept byte must be ASCII or a UTF-8 continuation byte, never a lead byte left
    // without its tail.
    EXPECT_TRUE(last < 0x80 || (last & 0xC0) == 0x80);
    if (last >= 0x80) {
        // When the cut ends inside the multi-byte range, the next source byte must not be a
        // continuation byte, which proves the last character was kept whole.
        EXPECT_NE(static_cast<unsigned char>(russian[body.size()]) & 0xC0, 0x80);
    }
}

// Feed appends pieces until a newline completes the line. Bytes after the newline, here "STOP\n"
// and later "more", do not enter Line, and the status stays Complete.
TEST(ControlProtocol, LineAccumulatorJoinsPiecesAndBoundsLength) {
    TLineAccumulator line;
    EXPECT_EQ(line.Feed("CONT"), TLineAccumulator::TStatus::NeedMore);
    EXPECT_EQ(line.Feed("ROL 1"), TLineAccumulator::TStatus::NeedMore);
    EXPECT_EQ(line.Feed("35\nSTOP\n"), TLineAccumulator::TStatus::Complete);
    EXPECT_EQ(line.Line(), "CONTROL 135");
    EXPECT_EQ(line.Feed("more"), TLineAccumulator::TStatus::Complete);
    EXPECT_EQ(line.Line(), "CONTROL 135");

    TLineAccumulator empty;
    // An empty line still completes with an empty Line; refusing it is the parser's job.
    EXPECT_EQ(empty.Feed("\n"), TLineAccumulator::TStatus::Complete);
    EXPECT_EQ(empty.Line(), "");

    TLineAccumulator longest;
    // kMaxControlLine - 1 bytes plus the newline is the longest line that fits.
    EXPECT_EQ(longest.Feed(std::string(kMaxControlLine - 1, 'a') + "\n"), TLineAccumulator::TStatus::Complete);

    TLineAccumulator tooLong;
    EXPECT_EQ(tooLong.Feed(std::string(kMaxControlLine - 1, 'a')), TLineAccumulator::TStatus::NeedMore);
    // One more byte without a newline makes the status TooLong, and a later newline does not clear
    // it.
    EXPECT_EQ(tooLong.Feed("a"), TLineAccumulator::TStatus::TooLong);
    EXPECT_EQ(tooLong.Feed("\n"), TLineAccumulator::TStatus::TooLong);
}

// User control codes are 128..255 inclusive; the largest uint32_t value is refused as well.
TEST(ControlProtocol, UserCodeRange) {
    EXPECT_FALSE(IsUserControlCode(0));
    EXPECT_FALSE(IsUserControlCode(127));
    EXPECT_TRUE(IsUserControlCode(128));
    EXPECT_TRUE(IsUserControlCode(255));
    EXPECT_FALSE(IsUserControlCode(256));
    EXPECT_FALSE(IsUserControlCode(0xFFFFFFFFu));
}

}  // namespace
}  // namespace tessor::platform
