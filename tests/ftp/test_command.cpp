// Command matching, the run of one entry (normal reply, failure rule, close)
// and dispatch through the engine's real table.
#include <sys/socket.h>

#include <future>
#include <stdexcept>
#include <thread>

#include "engine_fixture.h"
#include "ftp/reply_texts.h"
#include "ftp/server_context.h"

namespace tessor::ftp {
namespace {

// Builds a bare table entry. A null handler means the entry runs without one, and ExceptionCode 0
// means a throwing handler gets the engine's own code: the failure cases below expect 500 for 0.
TCommandHandler Entry(const char* command, TCommandEvent handler = nullptr, int exceptionCode = 0) {
    TCommandHandler h;
    h.Command = command;
    h.OnCommand = handler;
    h.ExceptionCode = exceptionCode;
    return h;
}

// Matches ignores case in the command word and needs exactly one space, or the end of the line,
// right after it. It hands back everything after that one space untouched, so "USER  bob " yields
// " bob ". A tab or extra letters do not match. A two-word entry such as "MODE Z" matches as a
// whole, and only the text after it becomes the parameters.
TEST(CommandMatch, Table) {
    struct Case {
        const char* command;
        const char* line;
        bool match;
        const char* params;
    };
    const Case cases[] = {
        {"NOOP", "NOOP", true, ""},         {"NOOP", "noop", true, ""},
        {"NOOP", "NoOp", true, ""},         {"NOOP", "NOOPX", false, ""},
        {"NOOP", "NOO", false, ""},         {"USER", "USER bob", true, "bob"},
        {"USER", "user bob", true, "bob"},  {"USER", "USER\tbob", false, ""},
        {"USER", "USERX", false, ""},       {"USER", "USER  bob ", true, " bob "},
        {"USER", "USER ", true, ""},        {"MODE Z", "MODE Z", true, ""},
        {"MODE Z", "mode z 9", true, "9"},  {"MODE Z", "MODE ZX", false, ""},
        {"CWD", "CWD /a b/c", true, "/a b/c"},
    };
    for (const auto& c : cases) {
        // params starts as "unset" so that a match which never writes it is caught, since every
        // matching case expects some other value.
        std::string params = "unset";
        EXPECT_EQ(Entry(c.command).Matches(c.line, params), c.match) << c.command << " / " << c.line;
        if (c.match) {
            EXPECT_EQ(params, c.params) << c.line;
        }
    }
}

// Only the first word, up to the first space, is upper-cased. A tab does not end the word
// ("ab\tcd" gives "AB\tcd"), and percent signs come out literally in both the word and the rest.
TEST(UnknownCommand, UpperCasesTheFirstWordOnly) {
    const std::pair<const char*, const char*> cases[] = {
        {"xyz abc", "500 'XYZ abc': command not understood.\r\n"},
        {"site foo bar", "500 'SITE foo bar': command not understood.\r\n"},
        {"noopx", "500 'NOOPX': command not understood.\r\n"},
        {"ab\tcd ef", "500 'AB\tcd ef': command not understood.\r\n"},
        {"a%sb %d", "500 'A%SB %d': command not understood.\r\n"},
    };
    for (const auto& [line, wire] : cases) EXPECT_EQ(UnknownCommandReply(line).FormatWire(), wire) << line;
}

// A session on one end of a socket pair; the test reads the other end.
class CommandRun : public ::testing::Test {
protected:
    // socketpair gives two connected ends without any network. fds[0] becomes the session's
    // connection and fds[1] the test's peer end. ASSERT stops the test here if the pair cannot be
    // made.
    void SetUp() override {
        int fds[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        peer_ = TSocket(fds[1]);
        session_ = std::make_unique<TFTPServerContext>(server_, TSocket(fds[0]));
    }
    // Everything the session wrote so far (the writes are synchronous).
    std::string Written() {
        // WaitReadable(0) checks without blocking, so the loop drains only what is already
        // buffered. That is enough only because the session finished writing before this is
        // called. A zero-byte receive means the session closed its end, as in the close tests, and
        // ends the loop.
        std::string out;
        char buf[4096];
        while (peer_.WaitReadable(0)) {
            size_t n = peer_.Receive(buf, sizeof buf);
            if (n == 0) break;
            out.append(buf, n);
        }
        return out;
    }
    // RunCommand gets the full line and the parameter text separately. The defaults stand for a
    // bare "CMD" with no parameters.
    void Run(const TCommandHandler& h, const std::string& line = "CMD", const std::string& params = "") {
        RunCommand(h, *session_, line, params);
    }

    // Members are destroyed in reverse order, so session_ goes before peer_ and server_, the
    // server it was built with.
    TFTPServer server_;
    TSocket peer_;
    std::unique_ptr<TFTPServerContext> session_;
};

void DoNothing(TCommand&) {}
void ClearCode(TCommand& c) { c.Reply.Clear(); }
void SetOwn(TCommand& c) { c.Reply.SetReply(250, "done"); }
void FailTwoLines(TCommand&) { throw TFTPError("first\r\nsecond"); }
void FailEmpty(TCommand&) { throw std::runtime_error(""); }
// The early reply is already on the wire when the exception comes, so the failure rule cannot
// answer any more. The test expects the exception to leave RunCommand instead.
void FailAfterSend(TCommand& c) {
    c.Reply.SetReply(150, "early");
    c.SendReply();
    throw std::runtime_error("too late");
}
// A reply is written once per send. Changing Reply afterwards puts nothing more on the wire.
void SendEarlyThenChange(TCommand& c) {
    c.Reply.SetReply(150, "early");
    c.SendReply();
    c.Reply.SetReply(226, "never sent");
}
void AskClose(TCommand& c) { c.Disconnect = true; }
void Gate(TCommand& c) {
    if (c.LoginGate()) c.Reply.SetReply(250, "in");
}
// Passing the entry's own command gives the quoted form, for example 550 "CMD" Command not
// implemented.
void NotImplemented(TCommand& c) { c.SetNotImplemented(550, c.CommandHandler.Command); }
// Kept at file level so the plain handler function can pass what it saw back to the test, which
// reads them after each run.
std::vector<std::string> seenParams;
std::string seenUnparsed;
void RecordParams(TCommand& c) {
    seenParams = c.Params;
    seenUnparsed = c.UnparsedParams;
}

// With no handler the normal reply goes out as given. A 200 with empty text becomes "200 Ok". A
// handler that clears the code gets the normal reply again. A reply set by the handler wins over
// the normal one.
TEST_F(CommandRun, NormalReplyAndHandlerResults) {
    struct Case {
        const char* name;
        TCommandEvent handler;
        TReplyFTP normal;
        std::string wire;
    };
    const Case cases[] = {
        {"no handler", nullptr, TReplyFTP(502, "\"ACCT\" Command not implemented."),
         "502 \"ACCT\" Command not implemented.\r\n"},
        {"handler leaves it", DoNothing, TReplyFTP(200, "NOOP Command successful."), "200 NOOP Command successful.\r\n"},
        {"bare 200 is filled", DoNothing, TReplyFTP(200, ""), "200 Ok\r\n"},
        {"lost code takes normal again", ClearCode, TReplyFTP(221, "Goodbye."), "221 Goodbye.\r\n"},
        {"handler's own reply", SetOwn, TReplyFTP(200, ""), "250 done\r\n"},
        {"early send, later change not sent", SendEarlyThenChange, TReplyFTP(200, ""), "150 early\r\n"},
        {"not implemented form", NotImplemented, TReplyFTP(200, ""), "550 \"CMD\" Command not implemented.\r\n"},
    };
    // Each case reuses the same session, and Written drains the peer, so one case's output never
    // spills into the next.
    for (const auto& c : cases) {
        TCommandHandler h = Entry("CMD", c.handler);
        h.NormalReply = c.normal;
        Run(h);
        EXPECT_EQ(Written(), c.wire) << c.name;
    }
}

// The exception text becomes the reply, split at CRLF into a multi-line reply. Its code is the
// entry's ExceptionCode, or 500 when that is 0. An empty message gets a fixed text that differs
// between the two codes. In every case the connection stays open.
TEST_F(CommandRun, FailureRule) {
    struct Case {
        const char* name;
        TCommandEvent handler;
        int exceptionCode;
        std::string wire;
    };
    const Case cases[] = {
        {"entry code, two lines", FailTwoLines, 550, "550-first\r\n550 second\r\n"},
        {"engine code", FailTwoLines, 0, "500-first\r\n500 second\r\n"},
        {"empty message, engine code", FailEmpty, 0, "500 Unknown Internal Error\r\n"},
        {"empty message, entry code", FailEmpty, 451, "451 Permanent Error\r\n"},
    };
    for (const auto& c : cases) {
        Run(Entry("CMD", c.handler, c.exceptionCode));
        EXPECT_EQ(Written(), c.wire) << c.name;
        EXPECT_TRUE(session_->Connection().Connected()) << c.name;
    }
}

// Here the exception escapes RunCommand, and only the reply sent before the throw was written.
TEST_F(CommandRun, FailureAfterTheReplyWasSentEndsTheSession) {
    EXPECT_THROW(Run(Entry("CMD", FailAfterSend, 550)), std::exception);
    EXPECT_EQ(Written(), "150 early\r\n");
}

// The entry's Disconnect flag closes the connection, but only after the normal reply has been
// written.
TEST_F(CommandRun, CloseFlagClosesAfterTheReply) {
    TCommandHandler quit = Entry("QUIT", DoNothing);
    quit.NormalReply = TReplyFTP(221, "Goodbye.");
    quit.Disconnect = true;
    Run(quit);
    EXPECT_EQ(Written(), "221 Goodbye.\r\n");
    EXPECT_FALSE(session_->Connection().Connected());
}

// The handler sets the flag at run time. The default normal reply "200 Ok" is still written before
// the close.
TEST_F(CommandRun, HandlerMaySetTheCloseFlag) {
    Run(Entry("CMD", AskClose));
    EXPECT_EQ(Written(), "200 Ok\r\n");
    EXPECT_FALSE(session_->Connection().Connected());
}

// LoginGate returns false and leaves 530 as the reply until the session is Authenticated. After
// that, the same entry runs its own body and sends 250.
TEST_F(CommandRun, LoginGate) {
    Run(Entry("CMD", Gate));
    EXPECT_EQ(Written(), "530 Not logged in.\r\n");
    session_->Authenticated = true;
    Run(Entry("CMD", Gate));
    EXPECT_EQ(Written(), "250 in\r\n");
}

// Params splits only at runs of spaces and drops empty pieces, so "  a   b  " gives {"a","b"}, and
// a tab stays inside a word. UnparsedParams keeps the text exactly as passed.
TEST_F(CommandRun, ParameterList) {
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"a b", {"a", "b"}}, {"  a   b  ", {"a", "b"}}, {"", {}}, {"one", {"one"}}, {"a\tb c", {"a\tb", "c"}},
    };
    for (const auto& [params, list] : cases) {
        Run(Entry("CMD", RecordParams), "CMD " + params, params);
        EXPECT_EQ(seenParams, list) << params;
        EXPECT_EQ(seenUnparsed, params);
    }
}

// The disabled first entry is skipped and the first enabled match runs. The third entry never
// runs, otherwise its 500 would appear. With no match, HandleCommand returns false and writes
// nothing. Find ignores case like Matches.
TEST_F(CommandRun, TableRunsFirstEnabledMatch) {
    TCommandHandlers table;
    table.Add(Entry("CMD", FailTwoLines)).Enabled = false;
    table.Add(Entry("CMD", SetOwn));
    table.Add(Entry("CMD", FailEmpty));
    EXPECT_TRUE(table.HandleCommand(*session_, "cmd"));
    EXPECT_EQ(Written(), "250 done\r\n");
    EXPECT_FALSE(table.HandleCommand(*session_, "CMDX"));
    EXPECT_EQ(Written(), "");
    ASSERT_NE(table.Find("cmd"), nullptr);
    EXPECT_EQ(table.Find("nope"), nullptr);
}

// The engine's own table over a real connection.
class Dispatch : public testing::EngineFixture {};

// Through the engine's table before login, the expected replies differ by kind. Unknown words get
// 500 with the word upper-cased. Commands without an implementation get 502. Commands needing
// login get 530. PASS before USER gets 503.
TEST_F(Dispatch, RepliesBeforeLogin) {
    Start();
    testing::TestClient c = Connect();
    const std::pair<const char*, const char*> cases[] = {
        {"noop", "200 NOOP Command successful."},
        {"NoOp", "200 NOOP Command successful."},
        {"NOOPX", "500 'NOOPX': command not understood."},
        {"USER\tbob", "500 'USER\tbob': command not understood."},
        {"site foo bar", "500 'SITE foo bar': command not understood."},
        {"ACCT x", "502 \"ACCT\" Command not implemented."},
        {"SMNT x", "502 \"SMNT\" Command not implemented."},
        {"MAIL", "502 \"MAIL\" Command not implemented."},
        {"REIN", "530 Not logged in."},
        {"CWD /x", "530 Not logged in."},
        {"PASS x", "503 Login with USER first."},
    };
    for (const auto& [line, reply] : cases) {
        testing::TestReply r = c.Command(line);
        EXPECT_EQ(r.Lines, std::vector<std::string>{reply}) << line;
    }
}

// Bare line ends and a CR followed by NUL get no reply at all. The NOOP afterwards shows the
// session is still reading.
TEST_F(Dispatch, EmptyLinesGetNoReply) {
    Start();
    testing::TestClient c = Connect();
    c.Send("\r\n\n");
    c.Send(std::string("\r\0", 2));
    EXPECT_TRUE(c.Quiet(200));
    EXPECT_EQ(c.Command("NOOP").Code, 200);
}

// Each three-byte Telnet negotiation is answered with three bytes of its own, before any command
// line is complete. The line that carries Telnet commands in its middle still ends in a successful
// NOOP reply.
TEST_F(Dispatch, TelnetAnswersReachTheClient) {
    Start();
    testing::TestClient c = Connect();
    c.Send(std::string("\xFF\xFB\x01\xFF\xFD\x03", 6));
    EXPECT_EQ(c.ReadRaw(6), std::string("\xFF\xFE\x01\xFF\xFC\x03", 6));
    c.Send(std::string("NO\xFF\xF4junk\xFF\xF2NOOP\r\n", 16));
    EXPECT_EQ(c.ReadReply().Lines, std::vector<std::string>{"200 NOOP Command successful."});
}

// Neither "NO" nor a trailing CR ends the line. Only the LF does, and then exactly one reply comes
// for the joined "NOOP".
TEST_F(Dispatch, LineInPiecesIsOneCommand) {
    Start();
    testing::TestClient c = Connect();
    c.Send("NO");
    EXPECT_TRUE(c.Quiet(100));
    c.Send("OP\r");
    EXPECT_TRUE(c.Quiet(100));
    c.Send("\n");
    EXPECT_EQ(c.ReadReply().Code, 200);
}

}  // namespace
}  // namespace tessor::ftp

namespace tessor::ftp {
namespace {

// The connection's reading with a time-out (used while a transfer runs) and
// its closing from another thread.
TEST_F(CommandRun, ReadWithTimeoutKeepsAPartialLine) {
    // ReadLine with a time-out returns an empty Line when no full line came in time, and keeps the
    // partial text for the next call. With 50 ms, "NO" waits and then joins "OP". Zero only polls,
    // and -1 waits without limit. "PW" stays buffered until "D\r\n" completes it.
    TConnection& conn = session_->Connection();
    peer_.SendAll("NO", 2);
    TCommandLine line = conn.ReadLine(50);
    EXPECT_EQ(line.Line, "");
    peer_.SendAll("OP\r\nPW", 6);
    EXPECT_EQ(conn.ReadLine(50).Line, "NOOP");
    EXPECT_EQ(conn.ReadLine(0).Line, "");
    peer_.SendAll("D\r\n", 3);
    EXPECT_EQ(conn.ReadLine(-1).Line, "PWD");
    // A Telnet question is answered at once, even before its line is complete.
    peer_.SendAll("\xFF\xFD\x18", 3);
    EXPECT_EQ(conn.ReadLine(50).Line, "");
    EXPECT_EQ(Written(), "\xFF\xFC\x18");
}

TEST_F(CommandRun, TooLongLineIsFlagged) {
    // The line longer than kMaxLineLength is flagged TooLong, and reading picks up cleanly with
    // the next line. The separate writer thread is needed because the whole payload may exceed
    // what the socket pair buffers, and a blocked SendAll on the reading thread would never
    // return.
    std::string big(TTelnetLineReader::kMaxLineLength + 10, 'x');
    big += "\r\nNOOP\r\n";
    std::thread writer([&] { peer_.SendAll(big.data(), big.size()); });
    TCommandLine first = session_->Connection().ReadLine(-1);
    TCommandLine second = session_->Connection().ReadLine(-1);
    writer.join();
    EXPECT_TRUE(first.TooLong);
    EXPECT_FALSE(second.TooLong);
    EXPECT_EQ(second.Line, "NOOP");
}

// A peer close in the middle of a line makes ReadLine throw TConnectionClosed rather than return
// the partial "NOO", and the connection then reports itself closed.
TEST_F(CommandRun, PeerCloseEndsReading) {
    peer_.SendAll("NOO", 3);
    peer_.Close();
    EXPECT_THROW(session_->Connection().ReadLine(-1), TConnectionClosed);
    EXPECT_FALSE(session_->Connection().Connected());
}

// The reader blocks with no time-out, and Close from this thread must wake it with
// TConnectionClosed. The promise reports which way it ended, and the five-second wait keeps the
// test from hanging if it never wakes. Once closed, Write throws too.
TEST_F(CommandRun, CloseFromAnotherThreadWakesABlockedRead) {
    std::promise<bool> ended;
    std::thread reader([&] {
        try {
            session_->Connection().ReadLine(-1);
            ended.set_value(false);
        } catch (const TConnectionClosed&) {
            ended.set_value(true);
        }
    });
    // Gives the reader time to reach its blocking wait before Close is called.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    session_->Connection().Close();
    auto result = ended.get_future();
    ASSERT_EQ(result.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_TRUE(result.get());
    reader.join();
    EXPECT_THROW(session_->Connection().Write("x"), TConnectionClosed);
}

}  // namespace
}  // namespace tessor::ftp
