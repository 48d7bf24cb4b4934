// Data-connection set-up over the in-process engine: PORT, EPRT, PASV, P@SW,
// EPSV, SPSV, their refusals, the passive listener and its checks.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "ftp/data_channel.h"
#include "ftp/server_context.h"
#include "transfer_fixture.h"

namespace tessor::ftp::testing {
namespace {

using namespace std::string_literals;

// Splits a port into the two PORT fields, high byte then low byte: 5000 gives 19 and 136, since
// 19*256+136 = 5000.
std::string PortArg(int port) { return std::to_string(port / 256) + "," + std::to_string(port % 256); }

// Three consecutive ports that are free at the moment of the call.
int FreeRangeBase() {
    // Each candidate is checked by binding all three ports on loopback and releasing them again.
    // They are only known to be free at that moment, so another process may take them before the
    // test binds. After 50 failed bases it gives up with an exception.
    for (int attempt = 0; attempt < 50; ++attempt) {
        int base = FreePort();
        // Skipping high bases keeps base+2 within the port range.
        if (base > 65000) continue;
        bool free = true;
        for (int p = base; p < base + 3 && free; ++p) {
            int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<uint16_t>(p));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            free = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
            ::close(fd);
        }
        if (free) return base;
    }
    throw std::runtime_error("no three free ports in a row");
}

// One row of a reply table. Expected is compared with the last reply line, so multi-line replies
// are checked only by their final line.
struct ReplyCase {
    std::string Command;
    std::string Expected;   // the whole reply line
};

// Lets the test framework print a case by its command alone when a parameterised case fails.
std::ostream& operator<<(std::ostream& os, const ReplyCase& c) { return os << c.Command; }

class DataSetupTest : public TransferFixture {};

// ---- PORT -----------------------------------------------------------------

class PortReplyTest : public TransferFixture, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(PortReplyTest, AnswersAsExpected) {
    TestClient c = LoggedIn();
    EXPECT_EQ(c.Command(GetParam().Command).Last(), GetParam().Expected);
}

// Ports up to 1024 are refused as reserved: "4,0" is 4*256+0 = 1024 and "0,21" is 21. "0,0" is
// accepted. Spaces after the commas make the address no longer equal the control connection's. A
// missing or extra field gives the "not a valid integer" reply quoting the leftover text, for
// example '1,7'. Any field above 255 or below 0 gives 501.
INSTANTIATE_TEST_SUITE_P(Table, PortReplyTest, ::testing::Values(
    ReplyCase{"PORT 127,0,0,1,4,1", "200 PORT Command successful."},
    ReplyCase{"PORT 127,0,0,1,0,0", "200 PORT Command successful."},
    ReplyCase{"PORT 127,0,0,1,0,21", "504 PORT/EPRT Command disabled for reserved port range (1-1024)."},
    ReplyCase{"PORT 127,0,0,1,4,0", "504 PORT/EPRT Command disabled for reserved port range (1-1024)."},
    ReplyCase{"PORT 127, 0, 0, 1, 4, 1",
              "504 Data port can only be used by the same IP address used by the control connection."},
    ReplyCase{"PORT 10,0,0,6,4,1",
              "504 Data port can only be used by the same IP address used by the control connection."},
    ReplyCase{"PORT 1,2,3,4,x,1", "500 'x' is not a valid integer value."},
    ReplyCase{"PORT 127,0,0,1", "500 '' is not a valid integer value."},
    ReplyCase{"PORT 127,0,0,1,4,1,7", "500 '1,7' is not a valid integer value."},
    ReplyCase{"PORT 127,0,0,1,300,1", "501 Port numbers must be 0 to 255 each."},
    ReplyCase{"PORT 127,0,0,1,4,256", "501 Port numbers must be 0 to 255 each."},
    ReplyCase{"PORT 127,0,0,1,-1,5", "501 Port numbers must be 0 to 255 each."},
    ReplyCase{"PORT 999,0,0,1,4,1", "501 Port numbers must be 0 to 255 each."}));

// Before login, every one of the six set-up commands answers 530.
TEST_F(DataSetupTest, SetUpCommandsNeedLogin) {
    TestClient c = NotLoggedIn();
    for (const char* line : {"PORT 127,0,0,1,4,1", "EPRT |1|127.0.0.1|5000|", "PASV", "P@SW", "EPSV", "SPSV"})
        EXPECT_EQ(c.Command(line).Last(), "530 Not logged in.") << line;
}

// Each refused PORT leaves the listener from PASV in place, yet RETR then answers 425 and Calls()
// stays empty, so nothing reaches the files.
TEST_F(DataSetupTest, RefusedPortKeepsTheEarlierChannelButDeniesTransfers) {
    Files["/f"] = "data";
    TestClient c = LoggedIn();
    const int port = Pasv(c);
    for (const char* refused : {"PORT 127,0,0,1,300,1", "PORT 1,2,3,4,x,1", "PORT 127,0,0,1,0,21"}) {
        EXPECT_NE(c.Command(refused).Code, 200) << refused;
        EXPECT_TRUE(TestDataSocket::CanConnect(port)) << "listener gone after " << refused;
    }
    // The refusal left DataPortDenied set: no download until a new set-up.
    EXPECT_EQ(c.Command("RETR f").Last(), "425 Can't open data connection.");
    EXPECT_TRUE(Calls().empty());
}

// In active mode, 150 comes on the control connection before the server connects to the client's
// listener. The file arrives there, and 226 follows once the data is sent.
TEST_F(DataSetupTest, ActivePortConnectsToTheClient) {
    Files["/f"] = "active bytes";
    TestClient c = LoggedIn();
    TestDataListener listener;
    EXPECT_EQ(c.Command("PORT 127,0,0,1," + PortArg(listener.Port())).Last(), "200 PORT Command successful.");
    c.SendLine("RETR f");
    EXPECT_EQ(c.ReadReply().Last(), "150 File status okay; about to open data connection.");
    TestDataSocket data = listener.Accept();
    EXPECT_EQ(data.ReadAll(), "active bytes");
    EXPECT_EQ(c.ReadReply().Last(), "226 Closing data connection.");
}

TEST_F(DataSetupTest, ActiveEprtConnectsToTheClient) {
    Files["/f"] = "eprt bytes";
    TestClient c = LoggedIn();
    TestDataListener listener;
    EXPECT_EQ(c.Command("EPRT |1|127.0.0.1|" + std::to_string(listener.Port()) + "|").Last(),
              "200 EPRT Command successful.");
    c.SendLine("RETR f");
    EXPECT_EQ(c.ReadReply().Code, 150);
    EXPECT_EQ(listener.Accept().ReadAll(), "eprt bytes");
    EXPECT_EQ(c.ReadReply().Code, 226);
}

// PORT is accepted because the port is only tried at transfer time. The failed connect then gives
// 150, then 426, and the session is closed.
TEST_F(DataSetupTest, ActiveConnectionThatCannotBeMadeEndsTheSession) {
    Files["/f"] = "never sent";
    TestClient c = LoggedIn();
    // FreePort returns a port that nobody is listening on here.
    EXPECT_EQ(c.Command("PORT 127,0,0,1," + PortArg(FreePort())).Code, 200);   // nobody listens there
    c.SendLine("RETR f");
    EXPECT_EQ(c.ReadReply().Code, 150);
    EXPECT_EQ(c.ReadReply().Last(), "426 Data connection closed abnormally.");
    EXPECT_TRUE(c.WaitClosed());
}

// With the option set, PORT and EPRT both get the same 502, even with arguments that would
// otherwise be accepted.
TEST_F(DataSetupTest, BlockAllPortTransfersRefusesActiveSetUp) {
    Server.FTPSecurityOptions.BlockAllPORTTransfers = true;
    TestClient c = LoggedIn();
    EXPECT_EQ(c.Command("PORT 127,0,0,1,4,1").Last(), "502 PORT/EPRT Command disabled.");
    EXPECT_EQ(c.Command("EPRT |1|127.0.0.1|5000|").Last(), "502 PORT/EPRT Command disabled.");
}

// ---- EPRT -----------------------------------------------------------------

class EprtReplyTest : public TransferFixture, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(EprtReplyTest, AnswersAsExpected) {
    TestClient c = LoggedIn();
    EXPECT_EQ(c.Command(GetParam().Command).Last(), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Table, EprtReplyTest, ::testing::Values(
    ReplyCase{"EPRT |1|127.0.0.1|5000|", "200 EPRT Command successful."},
    ReplyCase{"EPRT #1#127.0.0.1#5000#", "200 EPRT Command successful."},
    ReplyCase{"EPRT", "501 Error in parameters to EPRT"},
    ReplyCase{"EPRT |3|127.0.0.1|5000|", "522 Network protocol mismatch, use (1)"},
    ReplyCase{"EPRT |x|127.0.0.1|5000|", "522 Network protocol mismatch, use (1)"},
    ReplyCase{"EPRT |1|127.0.0.1|70000|", "500 Invalid port number"},
    ReplyCase{"EPRT |1|127.0.0.1|x|", "500 Invalid port number"},
    ReplyCase{"EPRT |1|127.0.0.1|-2|", "500 Invalid port number"},
    ReplyCase{"EPRT |1|127.0.0.1|21|", "504 PORT/EPRT Command disabled for reserved port range (1-1024)."},
    ReplyCase{"EPRT |1||5000|", "500 Invalid IP Address"},
    ReplyCase{"EPRT |1|127.0.0.2|5000|",
              "504 Data port can only be used by the same IP address used by the control connection."}));

// Family 2 on an IPv4 connection gets 522 either way, but the wording depends on whether the host
// supports IPv6.
TEST_F(DataSetupTest, EprtWithIPv6OnAnIPv4Connection) {
    TestClient c = LoggedIn();
    EXPECT_EQ(c.Command("EPRT |2|::1|5000|").Last(), HostHasIPv6() ? "522 Network protocol mismatch, use (1)"
                                                                    : "522 Network protocol not supported, use (1)");
}

// ---- EPSV and EPSV ALL ----------------------------------------------------

TEST_F(DataSetupTest, EpsvRepliesAndRefusals) {
    // The EPSV reply carries only the port, between "|||" and "|". Rebuilding the whole line from
    // the extracted port checks the exact format. "EPSV 1" is accepted. An unknown protocol
    // number, an unparsable one and IPv6 each get their own 522 text.
    TestClient c = LoggedIn();
    const TestReply plain = c.Command("EPSV");
    ASSERT_EQ(plain.Code, 229);
    EXPECT_EQ(plain.Last(), "229 Entering Extended Passive Mode (|||" + std::to_string(EpsvPort(plain.Last())) + "|)");
    EXPECT_EQ(c.Command("EPSV 1").Code, 229);
    EXPECT_EQ(c.Command("EPSV 3").Last(), "522 Protocol not supported, use (1)");
    EXPECT_EQ(c.Command("EPSV x").Last(), HostHasIPv6() ? "522 Network protocol not supported, use (1,2)"
                                                        : "522 Network protocol not supported, use (1)");
    EXPECT_EQ(c.Command("EPSV 2").Last(), HostHasIPv6() ? "522 Network protocol mismatch, use (1)"
                                                        : "522 Network protocol not supported, use (1)");
}

// The reply text has two spaces after 200, and the comparison is exact. After EPSV ALL, every
// other set-up command gets 501 naming itself, while EPSV still works. REIN answers 220 and
// requires a new login, after which PASV works again.
TEST_F(DataSetupTest, EpsvAllRefusesEveryOtherSetUpUntilRein) {
    TestClient c = LoggedIn();
    EXPECT_EQ(c.Command("EPSV all").Last(), "200  EPSV ALL sent, now only accepting EPSV connections");
    const ReplyCase refused[] = {
        {"PORT 127,0,0,1,4,1", "501 PORT not allowed after EPSV ALL"},
        {"EPRT |1|127.0.0.1|5000|", "501 EPRT not allowed after EPSV ALL"},
        {"PASV", "501 PASV not allowed after EPSV ALL"},
        {"P@SW", "501 P@SW not allowed after EPSV ALL"},
        {"SPSV", "501 SPSV not allowed after EPSV ALL"},
    };
    for (const auto& r : refused) EXPECT_EQ(c.Command(r.Command).Last(), r.Expected);
    EXPECT_EQ(c.Command("EPSV").Code, 229);
    EXPECT_EQ(c.Command("REIN").Code, 220);
    LogIn(c, "bob", "secret");
    EXPECT_EQ(c.Command("PASV").Code, 227);
}

// ---- PASV, P@SW, SPSV and the listener -------------------------------------

TEST_F(DataSetupTest, PasvAnnouncesTheControlAddressAndAListeningPort) {
    // PASV and P@SW both announce the control connection's address 127,0,0,1 and a port split into
    // two fields, and that port really accepts connections.
    TestClient c = LoggedIn();
    for (const char* word : {"PASV", "P@SW"}) {
        const TestReply r = c.Command(word);
        ASSERT_EQ(r.Code, 227);
        const int port = PasvPort(r.Last());
        EXPECT_EQ(r.Last(), "227 Entering Passive Mode (127,0,0,1," + PortArg(port) + ").");
        EXPECT_TRUE(TestDataSocket::CanConnect(port));
    }
}

// OnPASVReply rewrites only what is announced: port 5000 appears as 19,136, while the real
// listener stays on the port seen in OnDataPortAfterBind. EPSV also announces 5000, so the hook
// runs for EPSV as well.
TEST_F(DataSetupTest, PasvReplyHookChangesOnlyTheAnnouncement) {
    int listened = 0;
    Server.Events.OnPASVReply = [](TFTPServerContext&, std::string& ip, uint16_t& port, TIPVersion) {
        ip = "10.1.2.3";
        port = 5000;
    };
    Server.Events.OnDataPortAfterBind = [&](TFTPServerContext& s) { listened = s.DataChannel->Listener.LocalPort(); };
    TestClient c = LoggedIn();
    EXPECT_EQ(c.Command("PASV").Last(), "227 Entering Passive Mode (10,1,2,3,19,136).");
    EXPECT_TRUE(TestDataSocket::CanConnect(listened));
    const TestReply e = c.Command("EPSV");
    EXPECT_EQ(e.Last(), "229 Entering Extended Passive Mode (|||5000|)");
}

// SPSV answers "227 " followed by the decimal port alone and never calls OnPASVReply.
TEST_F(DataSetupTest, SpsvAnswersThePortAloneWithoutTheReplyHook) {
    int replyHookCalls = 0;
    Server.Events.OnPASVReply = [&](TFTPServerContext&, std::string&, uint16_t&, TIPVersion) { ++replyHookCalls; };
    TestClient c = LoggedIn();
    const TestReply r = c.Command("SPSV");
    ASSERT_EQ(r.Code, 227);
    const int port = std::stoi(r.Last().substr(4));
    EXPECT_EQ(r.Last(), "227 " + std::to_string(port));
    EXPECT_TRUE(TestDataSocket::CanConnect(port));
    EXPECT_EQ(replyHookCalls, 0);
}

// The hooks run in a fixed order. OnPASVBeforeBind comes first, with the control address and IP
// version, and the port it sets is the one bound. OnDataPortBeforeBind follows while the listener
// is still invalid, then OnDataPortAfterBind once it is bound.
TEST_F(DataSetupTest, BindHooksRunAroundTheBindAndBeforeBindMayChooseThePort) {
    const int wanted = FreePort();
    std::vector<std::string> events;
    Server.Events.OnPASVBeforeBind = [&](TFTPServerContext&, std::string& ip, uint16_t& port, TIPVersion v) {
        events.push_back("pasv-before " + ip + (v == TIPVersion::ipV4 ? " v4" : " v6"));
        port = static_cast<uint16_t>(wanted);
    };
    Server.Events.OnDataPortBeforeBind = [&](TFTPServerContext& s) {
        events.push_back(s.DataChannel->Listener.Valid() ? "before-bind bound" : "before-bind unbound");
    };
    Server.Events.OnDataPortAfterBind = [&](TFTPServerContext& s) {
        events.push_back(s.DataChannel->Listener.Valid() ? "after-bind bound" : "after-bind unbound");
    };
    TestClient c = LoggedIn();
    EXPECT_EQ(PasvPort(c.Command("PASV").Last()), wanted);
    EXPECT_EQ(events, (std::vector<std::string>{"pasv-before 127.0.0.1 v4", "before-bind unbound", "after-bind bound"}));
}

// When the requested port is taken, the text is the same for both commands, but the code comes
// from each command's entry: 500 for PASV and 501 for EPSV.
TEST_F(DataSetupTest, FixedPortInUseFailsTheSetUpWithTheEntrysCode) {
    TestDataListener occupier;   // holds the port the hook asks for
    Server.Events.OnPASVBeforeBind = [&](TFTPServerContext&, std::string&, uint16_t& port, TIPVersion) {
        port = static_cast<uint16_t>(occupier.Port());
    };
    TestClient c = LoggedIn();
    EXPECT_EQ(c.Command("PASV").Last(), "500 Could not bind socket. Address and port are already in use.");
    EXPECT_EQ(c.Command("EPSV").Last(), "501 Could not bind socket. Address and port are already in use.");
}

// The first PASV fails on the busy port, and the channel keeps that port. Once the occupier is
// gone, RETR binds it at transfer time after sending 150, even though the hook would now choose
// wanted.
TEST_F(DataSetupTest, AnUnboundListenerTriesOnceMoreAtTransferTime) {
    Files["/f"] = "late bind";
    const int wanted = FreePort();
    auto occupier = std::make_unique<TestDataListener>();
    const int busy = occupier->Port();
    bool first = true;
    Server.Events.OnPASVBeforeBind = [&](TFTPServerContext&, std::string&, uint16_t& port, TIPVersion) {
        port = static_cast<uint16_t>(first ? busy : wanted);
        first = false;
    };
    TestClient c = LoggedIn();
    EXPECT_EQ(c.Command("PASV").Code, 500);
    occupier.reset();   // the busy port is free now; the channel remembers it
    c.SendLine("RETR f");
    EXPECT_EQ(c.ReadReply().Code, 150);
    TestDataSocket data;
    // Retries for up to about two seconds (200 tries, 10 ms apart), because the late bind may not
    // have happened yet when the client first tries.
    for (int i = 0; i < 200 && !data.Valid(); ++i) {
        try {
            data = TestDataSocket::Connect(busy);
        } catch (const std::runtime_error&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ASSERT_TRUE(data.Valid());
    EXPECT_EQ(data.ReadAll(), "late bind");
    EXPECT_EQ(c.ReadReply().Code, 226);
}

// With the range base..base+2, each client keeps its listener open, so the ports are handed out
// from the top: base+2, then base+1, then base. The fourth client gets 500 naming the range.
TEST_F(DataSetupTest, PassiveRangeIsSearchedFromTheTopDown) {
    const int base = FreeRangeBase();
    Server.SetPASVBoundPortMin(base);
    Server.SetPASVBoundPortMax(base + 2);
    std::vector<TestClient> clients;
    clients.push_back(LoggedIn());
    clients.push_back(AnotherClient());
    clients.push_back(AnotherClient());
    clients.push_back(AnotherClient());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Pasv(clients[static_cast<size_t>(i)]), base + 2 - i);
    EXPECT_EQ(clients[3].Command("PASV").Last(), "500 Can not bind in port range (" + std::to_string(base) + " - " +
                                                     std::to_string(base + 2) + ")");
}

// The second PASV replaces the first listener. The old port no longer accepts, and RETR uses the
// new one.
TEST_F(DataSetupTest, TwoPasvInARowOnlyTheSecondAccepts) {
    Files["/f"] = "second";
    TestClient c = LoggedIn();
    const int first = Pasv(c);
    const int second = Pasv(c);
    EXPECT_FALSE(TestDataSocket::CanConnect(first));
    c.SendLine("RETR f");
    EXPECT_EQ(c.ReadReply().Code, 150);
    EXPECT_EQ(TestDataSocket::Connect(second).ReadAll(), "second");
    EXPECT_EQ(c.ReadReply().Code, 226);
}

// ABOR with no data channel answers "226 ABOR Command successful.". After PASV it answers "226
// Closing data connection." and closes the listener, so RETR then gets 425.
TEST_F(DataSetupTest, AborAfterPasvClosesTheListener) {
    TestClient c = LoggedIn();
    EXPECT_EQ(c.Command("ABOR").Last(), "226 ABOR Command successful.");
    const int port = Pasv(c);
    EXPECT_EQ(c.Command("ABOR").Last(), "226 Closing data connection.");
    EXPECT_FALSE(TestDataSocket::CanConnect(port));
    EXPECT_EQ(c.Command("RETR f").Last(), "425 Can't open data connection.");
}

TEST_F(DataSetupTest, PassiveConnectionFromAnotherAddressIsRefusedOnce) {
    Files["/f"] = "secret bytes";
    TestClient c = LoggedIn();
    const int port = Pasv(c);
    c.SendLine("RETR f");
    EXPECT_EQ(c.ReadReply().Code, 150);
    TestDataSocket foreign = TestDataSocket::Connect(port, "127.0.0.2");
    EXPECT_EQ(c.ReadReply().Last(),
              "504 Data port can only be used by the same IP address used by the control connection.");
    EXPECT_EQ(foreign.ReadAll(), "");   // closed without data
    EXPECT_EQ(c.Command("RETR f").Last(), "425 Can't open data connection.");
    EXPECT_EQ(c.Command("RETR f").Last(), "425 Can't open data connection.");
    // A new set-up lifts the denial.
    const int again = Pasv(c);
    c.SendLine("RETR f");
    EXPECT_EQ(c.ReadReply().Code, 150);
    EXPECT_EQ(TestDataSocket::Connect(again).ReadAll(), "secret bytes");
    EXPECT_EQ(c.ReadReply().Code, 226);
}

// Shortening the accept time-out to 300 ms shows that a wait which runs out is treated like a
// failed connection: 426, then the session closes. The upload is released but never marked
// complete.
TEST_F(DataSetupTest, PassiveWaitThatTimesOutCountsAsNoConnection) {
    Server.PassiveAcceptTimeoutMs = 300;
    TestClient c = LoggedIn();
    Pasv(c);
    c.SendLine("STOR late.bin");
    EXPECT_EQ(c.ReadReply().Code, 150);
    EXPECT_EQ(c.ReadReply().Last(), "426 Data connection closed abnormally.");
    EXPECT_TRUE(c.WaitClosed());
    auto upload = Upload("/late.bin");
    ASSERT_TRUE(upload);
    EXPECT_TRUE(upload->ReleasedSnapshot());
    EXPECT_FALSE(upload->CompleteSnapshot());
}

// Deactivate must wake the session blocked in its passive wait. Afterwards the server reports no
// sessions left.
TEST_F(DataSetupTest, DeactivateEndsAPassiveWait) {
    TestClient c = LoggedIn();
    Pasv(c);
    c.SendLine("STOR wait.bin");
    EXPECT_EQ(c.ReadReply().Code, 150);
    Server.Deactivate();   // must not wait for the minute-long passive time-out
    EXPECT_TRUE(c.WaitClosed());
    EXPECT_EQ(Server.SessionCount(), 0u);
}

}  // namespace
}  // namespace tessor::ftp::testing
