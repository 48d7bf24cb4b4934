// The engine test fixture and its blocking client.
#include "engine_fixture.h"
#include "test_clock.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace tessor::ftp::testing {
namespace {

// Implements TestClient, a blocking client for the FTP control connection, and the EngineFixture
// helpers that start the engine on a kernel-chosen loopback port and log in. Received bytes
// collect in buffer_. ReadLine cuts CRLF-terminated lines from it, ReadReply groups those lines
// into one coded reply, and ReadRaw takes exact byte counts from the same buffer, so line reads
// and raw reads can be mixed without losing data. Each read fixes one deadline from TimeoutMs and
// hands the time left to Fill. Start must run before Port, Connect or LogIn, because Port reads
// the first bound port.
bool IsDigits3(std::string_view s) {
    return s.size() >= 3 && isdigit((unsigned char)s[0]) && isdigit((unsigned char)s[1]) &&
           isdigit((unsigned char)s[2]);
}

}  // namespace

TestClient::TestClient(const std::string& ip, int port) {
    // Any colon in ip selects IPv6, as in ::1; otherwise the address is taken as IPv4.
    const bool v6 = ip.find(':') != std::string::npos;
    sockaddr_storage addr{};
    socklen_t len = 0;
    if (v6) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&addr);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET6, ip.c_str(), &a->sin6_addr);
        len = sizeof *a;
    } else {
        auto* a = reinterpret_cast<sockaddr_in*>(&addr);
        a->sin_family = AF_INET;
        a->sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, ip.c_str(), &a->sin_addr);
        len = sizeof *a;
    }
    fd_ = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) throw std::runtime_error("socket failed");
    // On failure the socket is closed and fd_ reset before throwing, because the destructor does
    // not run for a constructor that throws.
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
        ::close(fd_);
        fd_ = -1;
        throw std::runtime_error("connect failed");
    }
}

TestClient::~TestClient() { Close(); }

void TestClient::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void TestClient::Send(std::string_view raw) {
    while (!raw.empty()) {
        ssize_t n = ::send(fd_, raw.data(), raw.size(), MSG_NOSIGNAL);
        if (n <= 0) throw std::runtime_error("send failed");
        raw.remove_prefix(static_cast<size_t>(n));
    }
}

void TestClient::SendLine(std::string_view line) {
    std::string out(line);
    out += "\r\n";
    Send(out);
}

bool TestClient::Fill(int timeoutMs) {
    pollfd p{fd_, POLLIN, 0};
    // Returns false only on a time-out. A closed or failing connection throws instead, so false
    // always means nothing has arrived yet.
    if (::poll(&p, 1, timeoutMs) <= 0) return false;
    char chunk[4096];
    ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) throw std::runtime_error("connection closed by the server");
    buffer_.append(chunk, static_cast<size_t>(n));
    return true;
}

std::string TestClient::ReadLine() {
    const auto deadline = Clock::now() + std::chrono::milliseconds(TimeoutMs);
    for (;;) {
        // A line is taken only once its full CRLF is in the buffer. A partial line stays there for
        // the next Fill.
        size_t pos = buffer_.find("\r\n");
        if (pos != std::string::npos) {
            std::string line = buffer_.substr(0, pos);
            buffer_.erase(0, pos + 2);
            return line;
        }
        if (!Fill(LeftMs(deadline))) throw std::runtime_error("no whole line within the time-out");
    }
}

TestReply TestClient::ReadReply() {
    TestReply reply;
    std::string first = ReadLine();
    reply.Lines.push_back(first);
    if (!IsDigits3(first)) throw std::runtime_error("reply without a code: " + first);
    reply.Code = std::stoi(first.substr(0, 3));
    // A fourth character other than '-', or none at all, marks a single-line reply.
    if (first.size() < 4 || first[3] != '-') return reply;
    // Multi-line: ends at the line with the same code followed by a blank (or alone).
    const std::string code = first.substr(0, 3);
    for (;;) {
        std::string line = ReadLine();
        reply.Lines.push_back(line);
        // After a first line "211-Features", the line "211 End" closes the reply, while "211-x" or
        // a line with another code continues it.
        if (line.compare(0, 3, code) == 0 && (line.size() == 3 || line[3] == ' ')) return reply;
    }
}

TestReply TestClient::Command(std::string_view line) {
    SendLine(line);
    return ReadReply();
}

std::string TestClient::ReadRaw(size_t count) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(TimeoutMs);
    // Bytes already buffered by earlier line reads are used first, and Fill is called only for the
    // shortfall.
    while (buffer_.size() < count)
        if (!Fill(LeftMs(deadline))) throw std::runtime_error("too few bytes within the time-out");
    std::string out = buffer_.substr(0, count);
    buffer_.erase(0, count);
    return out;
}

bool TestClient::WaitClosed(int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, LeftMs(deadline)) <= 0) return false;
        char chunk[4096];
        ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        // recv returning 0 or an error counts as closed. Any data that arrives before then is read
        // and dropped.
        if (n <= 0) return true;
    }
}

bool TestClient::Quiet(int quietMs) {
    // Data already buffered but not yet read counts as not quiet, without any wait.
    if (!buffer_.empty()) return false;
    pollfd p{fd_, POLLIN, 0};
    // poll returns 0 only when nothing arrived within quietMs; a poll error also gives false.
    return ::poll(&p, 1, quietMs) == 0;
}

void EngineFixture::Start() {
    Server.BindAddress = "127.0.0.1";
    Server.DefaultPort = 0;
    // Port 0 lets the engine bind a kernel-chosen port, which Port then reads back through
    // BoundPorts.
    Server.Activate();
}

void EngineFixture::TearDown() { Server.Deactivate(); }

int EngineFixture::Port() const { return Server.BoundPorts().at(0); }

TestClient EngineFixture::Connect() {
    TestClient client("127.0.0.1", Port());
    TestReply greeting = client.ReadReply();
    // EXPECT_EQ is used because gtest's ASSERT macros work only in functions returning void. The
    // client is returned even after a wrong greeting.
    EXPECT_EQ(greeting.Code, 220);
    return client;
}

void EngineFixture::LogIn(TestClient& client, const std::string& user, const std::string& password) {
    // ASSERT_EQ returns from LogIn at the first wrong code, so PASS is never sent after a failed
    // USER.
    ASSERT_EQ(client.Command("USER " + user).Code, 331);
    ASSERT_EQ(client.Command("PASS " + password).Code, 230);
}

TOnUserLoginEvent EngineFixture::SimpleLogin(std::string user, std::string password) {
    // The lambda captures user and password by value, so it stays valid after this call returns.
    // It accepts only that exact pair.
    return [user, password](TFTPServerContext&, const std::string& u, const std::string& p, bool& ok) {
        ok = (u == user && p == password);
    };
}

}  // namespace tessor::ftp::testing
