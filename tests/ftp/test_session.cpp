// Login, session and connection-layer behaviour over real loopback sockets.
#include <chrono>
#include <thread>

#include "engine_fixture.h"
#include "ftp/reply_texts.h"
#include "ftp/server_context.h"

namespace tessor::ftp::testing {
namespace {

using Clock = std::chrono::steady_clock;

class SessionTest : public EngineFixture {
protected:
    void SetUp() override {
        Server.Greeting.SetText("\r\n\r\n          TESSOR FTP Server ready.\r\n\r\n\r\n");
        Server.Events.OnUserLogin = SimpleLogin("bob", "secret");
    }
};

TEST_F(SessionTest, GreetingGoesOutAsFiveLines) {
    Start();
    TestClient c("127.0.0.1", Port());
    TestReply g = c.ReadReply();
    EXPECT_EQ(g.Lines, (std::vector<std::string>{"220-", "220-", "220-          TESSOR FTP Server ready.", "220-", "220 "}));
}

TEST_F(SessionTest, UserPassQuit) {
    Start();
    TestClient c = Connect();
    EXPECT_EQ(c.Command("USER bob").Lines, std::vector<std::string>{"331 User name okay, need password."});
    EXPECT_EQ(c.Command("PASS secret").Lines, std::vector<std::string>{"230 User logged in, proceed."});
    EXPECT_EQ(c.Command("QUIT").Lines, std::vector<std::string>{"221 Goodbye."});
    EXPECT_TRUE(c.WaitClosed());
}

}  // namespace
}  // namespace tessor::ftp::testing
