// Login, session and connection-layer behaviour over real loopback sockets.
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "engine_fixture.h"
#include "ftp/data_channel.h"
#include "ftp/reply_texts.h"
#include "ftp/server_context.h"

namespace tessor::ftp::testing {
namespace {

using Clock = std::chrono::steady_clock;
using Lines = std::vector<std::string>;

// Waits (bounded) until `done` holds.
template <typename Pred>
bool Eventually(Pred done, int timeoutMs = 5000) {
    // The deadline is fixed once; the loop polls every 10 ms, and done() is checked again after
    // the deadline so a condition that turns true during the last sleep still counts as success.
    const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

// Every test here starts with the same banner and a login hook that accepts only bob/secret; a
// test changes Server settings or events before Start() so the running engine uses them.
class SessionTest : public EngineFixture {
protected:
    void SetUp() override {
        // Two leading and three trailing CRLF pairs; GreetingGoesOutAsFiveLines expects two empty
        // lines before the text and two after, so the final line break does not open a line of its
        // own.
        Server.Greeting.SetText("\r\n\r\n          TESSOR FTP Server ready.\r\n\r\n\r\n");
        Server.Events.OnUserLogin = SimpleLogin("bob", "secret");
    }
};

TEST_F(SessionTest, GreetingGoesOutAsFiveLines) {
    Start();
    TestClient c("127.0.0.1", Port());
    // Every line of the multi-line greeting carries the code, empty ones too; each line but the
    // last has "220-" and the last has "220 ".
    EXPECT_EQ(c.ReadReply().Lines, (Lines{"220-", "220-", "220-          TESSOR FTP Server ready.", "220-", "220 "}));
}

TEST_F(SessionTest, GreetingHookMayChangeItOrCloseWith421) {
    Server.Events.OnGreeting = [](TFTPServerContext&, TReplyFTP& g) { g.SetReply(220, "hello"); };
    Start();
    TestClient a("127.0.0.1", Port());
    EXPECT_EQ(a.ReadReply().Lines, Lines{"220 hello"});
    // The engine is stopped before the second hook is assigned and started again, so the new
    // greeting applies to the next connection.
    Server.Deactivate();
    Server.Events.OnGreeting = [](TFTPServerContext&, TReplyFTP& g) { g.SetReply(421, ""); };
    Start();
    TestClient b("127.0.0.1", Port());
    // An empty text under 421 is filled with "Permanent Error", and the engine closes the
    // connection after sending it.
    EXPECT_EQ(b.ReadReply().Lines, Lines{"421 Permanent Error"});
    EXPECT_TRUE(b.WaitClosed());
}

TEST_F(SessionTest, UserPassQuit) {
    Start();
    TestClient c = Connect();
    EXPECT_EQ(c.Command("USER bob").Lines, Lines{"331 User name okay, need password."});
    EXPECT_EQ(c.Command("PASS secret").Lines, Lines{"230 User logged in, proceed."});
    EXPECT_EQ(c.Command("QUIT").Lines, Lines{"221 Goodbye."});
    EXPECT_TRUE(c.WaitClosed());
}

TEST_F(SessionTest, ThreeRefusalsCloseTheConnection) {
    Start();
    TestClient c = Connect();
    EXPECT_EQ(c.Command("USER bob").Code, 331);
    // With the fixture's settings the limit is three refusals: the third PASS below is answered
    // 421 instead of 530, and the socket closes.
    EXPECT_EQ(c.Command("PASS a").Lines, Lines{"530 Not logged in."});
    EXPECT_EQ(c.Command("USER bob").Code, 331);   // attempts count across USER commands
    EXPECT_EQ(c.Command("PASS b").Lines, Lines{"530 Not logged in."});
    EXPECT_EQ(c.Command("PASS c").Lines, Lines{"421 Service not available, closing control connection."});
    EXPECT_TRUE(c.WaitClosed());
    // Only that connection: a new one starts from zero.
    TestClient d = Connect();
    // A fresh connection gets a 530 for its first refusal, so the failure count belongs to the
    // session and not to the user name or the address.
    EXPECT_EQ(d.Command("USER bob").Code, 331);
    EXPECT_EQ(d.Command("PASS a").Code, 530);
}

TEST_F(SessionTest, SuccessAfterTwoRefusalsResetsTheCount) {
    Start();
    TestClient c = Connect();
    EXPECT_EQ(c.Command("USER bob").Code, 331);
    EXPECT_EQ(c.Command("PASS a").Code, 530);
    EXPECT_EQ(c.Command("PASS b").Code, 530);      // PASS again without USER
    // A successful login clears the count, so the three refusals after it are needed before the
    // 421 on the last line.
    EXPECT_EQ(c.Command("PASS secret").Code, 230);
    EXPECT_EQ(c.Command("USER bob").Code, 331);
    EXPECT_EQ(c.Command("PASS x").Code, 530);
    EXPECT_EQ(c.Command("PASS y").Code, 530);
    EXPECT_EQ(c.Command("PASS z").Code, 421);
}

TEST_F(SessionTest, FailureBannerKeeps421) {
    // A limit of 1 makes the very first refusal the last one.
    Server.FTPSecurityOptions.PasswordAttempts = 1;
    Server.Events.OnLoginFailureBanner = [](TFTPServerContext&, TReplyFTP& r) { r.SetReply(530, "go away\r\nnow"); };
    Start();
    TestClient c = Connect();
    c.Command("USER bob");
    // The banner's own code 530 is replaced by 421, while its two lines are kept.
    EXPECT_EQ(c.Command("PASS no").Lines, (Lines{"421-go away", "421 now"}));
    EXPECT_TRUE(c.WaitClosed());
}

TEST_F(SessionTest, NoAttemptLimitWhenZero) {
    // Zero turns the limit off: six refusals in a row leave the session open, and the right
    // password still logs in.
    Server.FTPSecurityOptions.PasswordAttempts = 0;
    Start();
    TestClient c = Connect();
    c.Command("USER bob");
    for (int i = 0; i < 6; ++i) EXPECT_EQ(c.Command("PASS no").Code, 530);
    EXPECT_EQ(c.Command("PASS secret").Code, 230);
}

TEST_F(SessionTest, WithoutLoginHookEveryPasswordIs530AndNothingIsCounted) {
    // With no login hook no password can succeed, and those refusals are not counted, so the
    // fourth PASS is still 530 and the session still answers NOOP.
    Server.Events.OnUserLogin = nullptr;
    Start();
    TestClient c = Connect();
    c.Command("USER bob");
    for (int i = 0; i < 4; ++i) EXPECT_EQ(c.Command("PASS secret").Lines, Lines{"530 Not logged in."});
    EXPECT_EQ(c.Command("NOOP").Code, 200);
}

TEST_F(SessionTest, SessionKeepsTheSecurityOptionsItStartedWith) {
    Start();
    TestClient early = Connect();
    // The session copies the security options when it is created, so early keeps the limit of
    // three and late gets the limit of one.
    Server.FTPSecurityOptions.PasswordAttempts = 1;   // reaches only later sessions
    TestClient late = Connect();
    late.Command("USER bob");
    EXPECT_EQ(late.Command("PASS no").Code, 421);
    early.Command("USER bob");
    EXPECT_EQ(early.Command("PASS no").Code, 530);
    EXPECT_EQ(early.Command("PASS no").Code, 530);
    EXPECT_EQ(early.Command("PASS no").Code, 421);
}

TEST_F(SessionTest, UserEdgeCases) {
    std::vector<std::string> names;
    Server.Events.OnUserLogin = [&names](TFTPServerContext&, const std::string& u, const std::string& p, bool& ok) {
        names.push_back(u);
        ok = p == "pw";
    };
    Start();
    TestClient c = Connect();
    // PASS with no earlier USER is 503, and USER with no name is 332.
    EXPECT_EQ(c.Command("PASS anything").Lines, Lines{"503 Login with USER first."});
    EXPECT_EQ(c.Command("USER").Lines, Lines{"332 Need account for login."});
    // The hook records " spaced ": only the single space after the command word is removed, as the
    // names check at the end shows.
    EXPECT_EQ(c.Command("USER  spaced ").Code, 331);
    EXPECT_EQ(c.Command("PASS pw").Code, 230);
    // "anonymous" is an ordinary account while anonymous login is off.
    EXPECT_EQ(c.Command("USER anonymous").Lines, Lines{"331 User name okay, need password."});
    EXPECT_EQ(c.Command("PASS pw").Code, 230);
    // USER without a name drops the login.
    EXPECT_EQ(c.Command("USER").Code, 332);
    // REIN answers 530 here, which shows the USER without a name dropped the earlier login.
    EXPECT_EQ(c.Command("REIN").Lines, Lines{"530 Not logged in."});
    EXPECT_EQ(names, (Lines{" spaced ", "anonymous"}));
}

TEST_F(SessionTest, SuccessBannerReplacesTheTextUnder230) {
    std::atomic<int> after{0};
    Server.Events.OnLoginSuccessBanner = [](TFTPServerContext&, TReplyFTP& r) {
        r.SetReply(299, "welcome\r\nhome");
        r.ReplyFormat = TReplyFormat::rfIndentMidLines;
    };
    // Adds 1 per call made while authenticated and 100 otherwise, so the checks below show it ran
    // only after the successful PASS, exactly once.
    Server.Events.OnAfterUserLogin = [&after](TFTPServerContext& s) { after += s.Authenticated ? 1 : 100; };
    Start();
    TestClient c = Connect();
    c.Command("USER bob");
    EXPECT_EQ(c.Command("PASS no").Code, 530);
    EXPECT_EQ(after.load(), 0);
    // The banner's code 299 is replaced by 230, and both lines carry it.
    EXPECT_EQ(c.Command("PASS secret").Lines, (Lines{"230-welcome", "230 home"}));
    EXPECT_EQ(after.load(), 1);
}

TEST_F(SessionTest, FailingHookIsAnswered503) {
    Server.Events.OnUserLogin = [](TFTPServerContext&, const std::string&, const std::string&, bool&) {
        // The message holds a newline so the reply check can show it split into two reply lines.
        throw std::runtime_error("store offline\nretry later");
    };
    Start();
    TestClient c = Connect();
    c.Command("USER bob");
    // An exception from the login hook becomes a 503 reply built from its message; the session
    // stays open but not logged in, as NOOP 200 and REIN 530 show.
    EXPECT_EQ(c.Command("PASS x").Lines, (Lines{"503-store offline", "503 retry later"}));
    EXPECT_EQ(c.Command("NOOP").Code, 200);
    EXPECT_EQ(c.Command("REIN").Code, 530);
}

TEST_F(SessionTest, ReinBeforeAndAfterLogin) {
    Start();
    TestClient c = Connect();
    EXPECT_EQ(c.Command("REIN").Lines, Lines{"530 Not logged in."});
    LogIn(c, "bob", "secret");
    EXPECT_EQ(c.Command("REIN").Lines, Lines{"220 Service ready for new user."});
    EXPECT_EQ(c.Command("PWD").Lines, Lines{"530 Not logged in."});
    // After REIN a PASS needs a new USER first, so it is 503; the full login that follows works
    // again.
    EXPECT_EQ(c.Command("PASS secret").Code, 503);
    LogIn(c, "bob", "secret");
}

TEST_F(SessionTest, QuitBannerBeforeLoginClosesTheConnection) {
    Server.Events.OnQuitBanner = [](TFTPServerContext&, TReplyFTP& r) { r.SetReply(200, "bye\r\nfor now"); };
    Start();
    TestClient c = Connect();
    // The lower-case command is accepted; the banner's code 200 is replaced by 221, and the
    // connection closes even though no one logged in.
    EXPECT_EQ(c.Command("quit").Lines, (Lines{"221-bye", "221 for now"}));
    EXPECT_TRUE(c.WaitClosed());
    // The session is removed from the engine's count after the close, so the check polls instead
    // of reading once.
    EXPECT_TRUE(Eventually([&] { return Server.SessionCount() == 0; }));
}

TEST_F(SessionTest, AnonymousLogin) {
    Server.AllowAnonymousLogin = true;
    Server.AnonymousPassStrictCheck = false;
    // A 300 ms pause after each refused password; the timing check below allows 250 ms.
    Server.FTPSecurityOptions.InvalidPassDelay = 300;
    Start();
    TestClient c = Connect();
    // "Anonymous" with a capital letter still gets the anonymous prompt, so the anonymous name is
    // matched regardless of case.
    EXPECT_EQ(c.Command("USER Anonymous").Lines, Lines{"331 Anonymous login OK, send e-mail as password."});
    auto t0 = Clock::now();
    // Even with strict checking off, an empty anonymous password is refused.
    EXPECT_EQ(c.Command("PASS").Lines, Lines{"530 Not logged in."});
    EXPECT_GE(Clock::now() - t0, std::chrono::milliseconds(250));   // the pause after a refusal
    // After a refused anonymous password the client starts again with USER.
    EXPECT_EQ(c.Command("PASS x").Lines, Lines{"503 Login with USER first."});
    // "ftp" is also taken as an anonymous name, and with strict checking off the password "x" is
    // enough.
    EXPECT_EQ(c.Command("USER ftp").Code, 331);
    EXPECT_EQ(c.Command("PASS x").Lines, Lines{"230 Anonymous user logged in, proceed."});
    EXPECT_EQ(c.Command("REIN").Code, 220);
}

TEST_F(SessionTest, AnonymousStrictCheckWantsAtOrDot) {
    Server.AllowAnonymousLogin = true;
    Server.AnonymousPassStrictCheck = true;
    Server.FTPSecurityOptions.InvalidPassDelay = 0;
    Start();
    TestClient c = Connect();
    // With strict checking, a password passes only if it holds '@' or '.'; each case sends USER
    // again because a refused anonymous password requires it.
    const std::pair<const char*, int> cases[] = {{"plain", 530}, {"a@b", 230}, {"me.", 230}};
    for (const auto& [password, code] : cases) {
        EXPECT_EQ(c.Command("USER guest").Code, 331);
        EXPECT_EQ(c.Command(std::string("PASS ") + password).Code, code) << password;
    }
}

TEST_F(SessionTest, OverLongLineIsAnsweredAndTheSessionGoesOn) {
    Start();
    TestClient c = Connect();
    // A 100000-byte line is answered 500 without closing the connection, and the next command is
    // read normally.
    c.SendLine("USER " + std::string(100000, 'x'));
    EXPECT_EQ(c.ReadReply().Lines, Lines{"500 Command line too long."});
    EXPECT_EQ(c.Command("NOOP").Code, 200);
}

TEST_F(SessionTest, PeerClosingMidLineEndsOnlyItsSession) {
    Start();
    TestClient stays = Connect();
    {
        TestClient leaves = Connect();
        // "NOO" with no line ending leaves a partial command pending when the client closes at the
        // end of the block.
        leaves.Send("NOO");
        ASSERT_TRUE(Eventually([&] { return Server.SessionCount() == 2; }));
    }
    // Only the session with the half line ends; the other one still answers below.
    EXPECT_TRUE(Eventually([&] { return Server.SessionCount() == 1; }));
    EXPECT_EQ(stays.Command("NOOP").Code, 200);
}

TEST_F(SessionTest, ConcurrentSessions) {
    Start();
    constexpr int kClients = 16;
    std::vector<std::future<bool>> results;
    for (int i = 0; i < kClients; ++i) {
        // Each of the 16 clients runs on its own thread and returns false at the first unexpected
        // code, since the result is checked on the test thread.
        results.push_back(std::async(std::launch::async, [this] {
            TestClient c("127.0.0.1", Port());
            // The greeting is read and checked here by hand, because the client is built directly
            // from the address and port.
            if (c.ReadReply().Code != 220) return false;
            for (int round = 0; round < 20; ++round) {
                if (c.Command("USER bob").Code != 331) return false;
                if (c.Command("PASS secret").Code != 230) return false;
                if (c.Command("NOOP").Code != 200) return false;
            }
            return c.Command("QUIT").Code == 221 && c.WaitClosed();
        }));
    }
    // get() waits for each client and also rethrows any exception thrown on its thread.
    for (auto& r : results) EXPECT_TRUE(r.get());
    EXPECT_TRUE(Eventually([&] { return Server.SessionCount() == 0; }));
}

TEST_F(SessionTest, LiveListShowsNamesAndAddressesAndCanCloseASession) {
    Start();
    TestClient a = Connect();
    TestClient b = Connect();
    a.Command("USER alice");
    b.Command("USER bob");
    std::vector<std::string> seen;
    // ForEachSession visits every live session; the name from USER is visible before any PASS. The
    // list is sorted because the visiting order is not fixed.
    Server.ForEachSession([&](TFTPServerContext& s) {
        seen.push_back(s.UserNameSnapshot() + "@" + s.Connection().PeerIP());
    });
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (Lines{"alice@127.0.0.1", "bob@127.0.0.1"}));
    // The service's kick: close one session from another thread.
    Server.ForEachSession([](TFTPServerContext& s) {
        // Closing a session's socket from this thread ends it: alice sees the close, the count
        // drops to one, and bob's session goes on.
        if (s.UserNameSnapshot() == "alice") s.Connection().Close();
    });
    EXPECT_TRUE(a.WaitClosed());
    EXPECT_TRUE(Eventually([&] { return Server.SessionCount() == 1; }));
    EXPECT_EQ(b.Command("NOOP").Code, 200);
}

TEST_F(SessionTest, MaxConnectionsRefusesTheExtraConnection) {
    Server.MaxConnections = 1;
    Start();
    TestClient first = Connect();
    TestClient second("127.0.0.1", Port());
    // With MaxConnections at 1 the extra client is answered 300 and closed, and the first client
    // keeps working.
    EXPECT_EQ(second.ReadReply().Lines, Lines{"300 Too many connections. Try again later."});
    EXPECT_TRUE(second.WaitClosed());
    EXPECT_EQ(first.Command("NOOP").Code, 200);
}

TEST_F(SessionTest, DeactivateEndsOpenSessions) {
    Server.AllowAnonymousLogin = true;
    // A 60 s pause, far longer than the waits below, so the pausing client is still inside it when
    // the engine stops.
    Server.FTPSecurityOptions.InvalidPassDelay = 60000;
    Start();
    TestClient idle = Connect();
    TestClient midLine = Connect();
    // Leaves a partial line pending in this session.
    midLine.Send("USE");
    TestClient loggedIn = Connect();
    LogIn(loggedIn, "bob", "secret");
    TestClient pausing = Connect();
    pausing.Command("USER anonymous");
    pausing.SendLine("PASS ");   // sits in the pause after a refused anonymous password
    ASSERT_TRUE(Eventually([&] { return Server.SessionCount() == 4; }));
    Server.Deactivate();
    // The count is read without waiting, so Deactivate returns only after all four sessions have
    // ended, the one in the long pause included.
    EXPECT_EQ(Server.SessionCount(), 0u);
    EXPECT_FALSE(Server.Active());
    for (TestClient* c : {&idle, &midLine, &loggedIn, &pausing}) EXPECT_TRUE(c->WaitClosed(2000));
    // The listener is closed as well, so a new connection fails.
    EXPECT_THROW(TestClient("127.0.0.1", Port()), std::exception);
}

TEST_F(SessionTest, ActivateAgainAfterDeactivate) {
    Start();
    Server.Deactivate();
    Start();
    TestClient c = Connect();
    EXPECT_EQ(c.Command("NOOP").Code, 200);
}

TEST(EngineListen, EveryAddressOnOnePortAndBothFamilies) {
    TFTPServer server;
    // Port 0 lets the system choose a free port; BoundPorts reports what was bound, one entry per
    // address family, and both families share the same number.
    server.DefaultPort = 0;
    server.Activate();
    std::vector<int> ports = server.BoundPorts();
    ASSERT_FALSE(ports.empty());
    TestClient v4("127.0.0.1", ports[0]);
    EXPECT_EQ(v4.ReadReply().Code, 220);
    if (HostHasIPv6()) {
        ASSERT_EQ(ports.size(), 2u);
        EXPECT_EQ(ports[1], ports[0]);
        TestClient v6("::1", ports[1]);
        EXPECT_EQ(v6.ReadReply().Code, 220);
        std::vector<std::string> peers;
        server.ForEachSession([&](TFTPServerContext& s) { peers.push_back(s.Connection().PeerIP()); });
        std::sort(peers.begin(), peers.end());
        EXPECT_EQ(peers, (Lines{"127.0.0.1", "::1"}));
    }
    server.Deactivate();
}

TEST(EngineListen, BusyPortFailsActivation) {
    TFTPServer first;
    first.BindAddress = "127.0.0.1";
    first.DefaultPort = 0;
    first.Activate();
    TFTPServer second;
    second.BindAddress = "127.0.0.1";
    // second asks for the exact port first already holds, so Activate throws TSocketError with
    // errno EADDRINUSE and the engine stays inactive.
    second.DefaultPort = first.BoundPorts().at(0);
    try {
        second.Activate();
        ADD_FAILURE() << "bound a busy port";
    } catch (const TSocketError& e) {
        EXPECT_EQ(e.Errno, EADDRINUSE);
    }
    EXPECT_FALSE(second.Active());
}

TEST(EnginePassiveRange, Setters) {
    TFTPServer s;
    // The minimum is 0 at this point, so a maximum of 1000 is accepted.
    s.SetPASVBoundPortMax(1000);
    try {
        // A refused value leaves the old one in place, as the later getter checks show.
        s.SetPASVBoundPortMin(2000);
        ADD_FAILURE();
    } catch (const EFTPBoundPortMinLess& e) {
        EXPECT_STREQ(e.what(), "PASVBoundPortMin must be less than PASVBoundPortMax.");
    }
    try {
        s.SetPASVBoundPortMin(-1);
        ADD_FAILURE();
    } catch (const EFTPCannotBeNegative& e) {
        EXPECT_STREQ(e.what(), "Property can not be a negative number.");
    }
    EXPECT_EQ(s.PASVBoundPortMin(), 0);
    s.SetPASVBoundPortMin(900);
    try {
        s.SetPASVBoundPortMax(0);
        ADD_FAILURE();
    } catch (const EFTPBoundPortMaxGreater& e) {
        EXPECT_STREQ(e.what(), "PASVBoundPortMax must be greater than PASVBoundPortMax.");
    }
    // Equal values are refused as well: a maximum of 900 against a minimum of 900.
    EXPECT_THROW(s.SetPASVBoundPortMax(900), EFTPBoundPortMaxGreater);
    EXPECT_THROW(s.SetPASVBoundPortMax(-3), EFTPCannotBeNegative);
    EXPECT_EQ(s.PASVBoundPortMax(), 1000);
    // 901 is the smallest maximum accepted while the minimum is 900.
    s.SetPASVBoundPortMax(901);
    EXPECT_EQ(s.PASVBoundPortMin(), 900);
    EXPECT_EQ(s.PASVBoundPortMax(), 901);
}

// Session fields at start, after the session-created step and after REIN.
TEST(SessionState, CreatedStepAndReset) {
    TFTPServer server;
    server.FTPSecurityOptions.PasswordAttempts = 7;
    server.DirFormat = TFTPDirFormat::ftpdfDOS;
    server.MLSDFacts = mlsdPerms | mlsdUnixModes;
    int fds[2];
    // socketpair gives a connected pair with no listener; the context takes one end and peer keeps
    // the other end open for as long as the test runs.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    TSocket peer(fds[1]);
    TFTPServerContext s(server, TSocket(fds[0]));
    EXPECT_EQ(s.CurrentDir, "/");
    // Constructor defaults, before any server setting has been copied in.
    EXPECT_EQ(s.MlstFacts, mfType | mfModify | mfSize);
    EXPECT_EQ(s.UMask, 22);
    EXPECT_EQ(s.ZLibLevel, 7);
    // SessionCreated copies server settings: the attempt limit, DOS-style listings from DirFormat,
    // and the MLSD facts added to the default MLST facts.
    s.SessionCreated();
    EXPECT_EQ(s.SecurityOptions.PasswordAttempts, 7u);
    EXPECT_TRUE(s.MSDOSDirStyle);
    EXPECT_EQ(s.MlstFacts, mfType | mfModify | mfSize | mfPerm | mfUnixMode);

    s.UserType = TFTPUserType::utNormalUser;
    s.Authenticated = true;
    s.SetUserName("bob");
    s.Password = "pw";
    s.HomeDir = "bob";
    s.CurrentDir = "/pub";
    s.RenameFrom = "/a";
    s.AlloSize = 5;
    s.RestartPos = 9;
    s.DataType = TFTPDataType::ftBinary;
    s.DataMode = TFTPDataMode::dmDeflate;
    s.DataStructure = TFTPDataStructure::dsRecord;
    s.DataPort = 2000;
    s.DataPortDenied = true;
    s.Passive = true;
    s.EpsvAll = true;
    s.FailedLogins = 2;
    s.UMask = 77;
    // REIN's reset puts login, path, pending rename and data-connection state back to their
    // starting values.
    s.ReInitialize();
    EXPECT_EQ(s.UserType, TFTPUserType::utNone);
    EXPECT_FALSE(s.Authenticated);
    EXPECT_EQ(s.UserNameSnapshot(), "");
    EXPECT_EQ(s.Password, "");
    EXPECT_EQ(s.HomeDir, "");
    EXPECT_EQ(s.CurrentDir, "/");
    EXPECT_EQ(s.RenameFrom, "");
    EXPECT_EQ(s.AlloSize, 0);
    EXPECT_EQ(s.DataType, TFTPDataType::ftASCII);
    EXPECT_EQ(s.DataStructure, TFTPDataStructure::dsFile);
    EXPECT_EQ(s.DataPort, 0);
    EXPECT_FALSE(s.Passive);
    EXPECT_FALSE(s.EpsvAll);
    // What REIN leaves alone.
    EXPECT_EQ(s.RestartPos, 9);
    EXPECT_EQ(s.DataMode, TFTPDataMode::dmDeflate);
    EXPECT_TRUE(s.DataPortDenied);
    EXPECT_EQ(s.FailedLogins, 2u);
    EXPECT_EQ(s.UMask, 77);
    EXPECT_EQ(s.SecurityOptions.PasswordAttempts, 7u);
}

}  // namespace
}  // namespace tessor::ftp::testing

namespace tessor::ftp::testing {
namespace {

// The passive port announced in a 227 reply "... (h1,h2,h3,h4,p1,p2).".
int PassivePort(const std::string& line) {
    // For "(127,0,0,1,195,80)" the text between the parentheses is split at commas into six
    // numbers.
    size_t open = line.find('('), close = line.find(')');
    std::vector<int> n;
    std::string part;
    // The comma appended after the text makes the last number get pushed like the others.
    for (char ch : line.substr(open + 1, close - open - 1) + ",") {
        if (ch == ',') {
            n.push_back(std::stoi(part));
            part.clear();
        } else {
            part += ch;
        }
    }
    // The fifth and sixth numbers are the high and low port bytes: 195 * 256 + 80 = 50000.
    return n.at(4) * 256 + n.at(5);
}

TEST_F(SessionTest, EndOfSessionReleasesItsDataChannel) {
    Start();
    TestClient c = Connect();
    LogIn(c, "bob", "secret");
    TestReply pasv = c.Command("PASV");
    ASSERT_EQ(pasv.Code, 227);
    const int port = PassivePort(pasv.Last());
    // Connecting shows the passive listener is open while the session lives.
    TSocket probe = TSocket::Connect("127.0.0.1", port, TIPVersion::ipV4, 2000);   // listening now
    probe.Close();
    c.Close();
    ASSERT_TRUE(Eventually([&] { return Server.SessionCount() == 0; }));
    // Once the session has ended its passive listener is closed, so the same connect now fails.
    EXPECT_THROW(TSocket::Connect("127.0.0.1", port, TIPVersion::ipV4, 2000), TSocketError);
}

}  // namespace
}  // namespace tessor::ftp::testing
