// In-process engine tests over real loopback sockets.
//
// EngineFixture owns a TFTPServer bound to 127.0.0.1 on a port the system picks.
// A test assigns hooks or settings on `Server` first, then calls Start(), and
// talks to the engine with TestClient:
//
//   Server.Events.OnUserLogin = SimpleLogin("bob", "secret");
//   Start();
//   TestClient c = Connect();                  // connected, greeting already read
//   EXPECT_EQ(c.Command("USER bob").Code, 331);
//   LogIn(c, "bob", "secret");                 // USER + PASS, asserts the 230
//   c.SendLine("NOOP"); TestReply r = c.ReadReply();
//
// Every read waits at most TestClient::TimeoutMs (5 s by default) and throws
// std::runtime_error when nothing (or too little) came; WaitClosed() tells
// whether the engine closed the connection. TearDown deactivates the engine.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "ftp/server.h"

namespace tessor::ftp::testing {

// A reply as the client saw it: the code of its first line and every line as
// received (without CR LF).
struct TestReply {
    int Code = 0;
    std::vector<std::string> Lines;
    std::string Last() const { return Lines.empty() ? std::string() : Lines.back(); }
};

// A small blocking FTP control-connection client with bounded waits.
class TestClient {
public:
    TestClient(const std::string& ip, int port);     // IPv4 or IPv6 text
    TestClient(TestClient&& other) noexcept : fd_(other.fd_), buffer_(std::move(other.buffer_)) { other.fd_ = -1; }
    TestClient& operator=(TestClient&&) = delete;
    ~TestClient();

    int TimeoutMs = 5000;

    void Send(std::string_view raw);                 // bytes as they are
    void SendLine(std::string_view line);            // line + CR LF
    std::string ReadLine();                          // one line without CR LF
    TestReply ReadReply();                           // one whole (multi-line) reply
    TestReply Command(std::string_view line);        // SendLine + ReadReply
    std::string ReadRaw(size_t count);               // exactly count bytes
    // True when the engine closed the connection within timeoutMs (data that
    // arrives meanwhile is discarded).
    bool WaitClosed(int timeoutMs = 5000);
    // True when no byte arrives within quietMs (the connection stays open).
    bool Quiet(int quietMs);
    void Close();                                    // closes our side
    int Handle() const { return fd_; }

private:
    bool Fill(int timeoutMs);                        // false: time-out; throws when closed
    int fd_ = -1;
    std::string buffer_;
};

class EngineFixture : public ::testing::Test {
protected:
    TFTPServer Server;

    // Binds 127.0.0.1 on a free port and activates the engine (hooks first).
    void Start();
    void TearDown() override;
    int Port() const;
    // A connected client whose greeting has been read (and checked to be 220).
    TestClient Connect();
    // USER + PASS; expects 331 then 230.
    void LogIn(TestClient& client, const std::string& user, const std::string& password);
    // An OnUserLogin hook that accepts exactly one user name and password.
    static TOnUserLoginEvent SimpleLogin(std::string user, std::string password);
};

}  // namespace tessor::ftp::testing
