// The client side of data connections in engine tests: connecting to a
// passive port (from a chosen source address), listening for an active one,
// reading until the engine closes, sending, closing or resetting. Every wait
// is bounded.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace tessor::ftp::testing {

class TestDataSocket {
public:
    TestDataSocket() = default;
    explicit TestDataSocket(int fd) : fd_(fd) {}
    TestDataSocket(TestDataSocket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    TestDataSocket& operator=(TestDataSocket&& other) noexcept;
    ~TestDataSocket() { Close(); }

    // Connects to 127.0.0.1:port from `source` (any port); throws on failure.
    static TestDataSocket Connect(int port, const std::string& source = "127.0.0.1");
    // True when a connection to 127.0.0.1:port is accepted.
    static bool CanConnect(int port);

    bool Valid() const { return fd_ >= 0; }
    void Send(std::string_view data);
    // Everything until the engine closes; throws when it does not within timeoutMs.
    std::string ReadAll(int timeoutMs = 10000);
    // Reads and counts everything until the engine closes (nothing is kept).
    int64_t Drain(int timeoutMs = 30000);
    // Exactly count bytes; throws when they do not come within timeoutMs.
    std::string Read(size_t count, int timeoutMs = 10000);
    void Close();
    // Closes with a reset instead of a normal end.
    void Reset();

private:
    int fd_ = -1;
};

// A listening socket on 127.0.0.1 for active-mode tests (PORT / EPRT).
class TestDataListener {
public:
    TestDataListener();
    ~TestDataListener();
    TestDataListener(const TestDataListener&) = delete;
    TestDataListener& operator=(const TestDataListener&) = delete;
    int Port() const { return port_; }
    // The engine's connection; throws when none came within timeoutMs.
    TestDataSocket Accept(int timeoutMs = 10000);

private:
    int fd_ = -1;
    int port_ = 0;
};

// The port of a 227 "Entering Passive Mode (h1,h2,h3,h4,p1,p2)." line.
int PasvPort(const std::string& replyLine);
// The port of a 229 "Entering Extended Passive Mode (|||port|)" line.
int EpsvPort(const std::string& replyLine);
// A free TCP port on 127.0.0.1 at the moment of the call.
int FreePort();

}  // namespace tessor::ftp::testing
