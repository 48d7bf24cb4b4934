// Test data connections over loopback.
#include "data_client.h"
#include "test_clock.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <stdexcept>

namespace tessor::ftp::testing {
namespace {

sockaddr_in Loopback(const std::string& ip, int port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, ip.c_str(), &addr.sin_addr) != 1) throw std::runtime_error("bad address " + ip);
    return addr;
}

}  // namespace

// The descriptor already held is closed before the other's is taken, and the other is left at -1
// so that only one object ever closes it. Self-assignment changes nothing.
TestDataSocket& TestDataSocket::operator=(TestDataSocket&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

TestDataSocket TestDataSocket::Connect(int port, const std::string& source) {
    // If any later step throws, the destructor of s closes the new socket.
    TestDataSocket s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!s.Valid()) throw std::runtime_error("socket failed");
    sockaddr_in from = Loopback(source, 0);
    // Binding port 0 on source lets the kernel pick the port while the connection comes from the
    // chosen address, for example 127.0.0.2.
    if (::bind(s.fd_, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0)
        throw std::runtime_error("bind to " + source + " failed");
    sockaddr_in to = Loopback("127.0.0.1", port);
    if (::connect(s.fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0)
        throw std::runtime_error("data connect to port " + std::to_string(port) + " failed");
    return s;
}

bool TestDataSocket::CanConnect(int port) {
    try {
        // The socket is closed again as soon as s goes out of scope.
        TestDataSocket s = Connect(port);
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

void TestDataSocket::Send(std::string_view data) {
    while (!data.empty()) {
        // MSG_NOSIGNAL turns a peer that has gone away into an error return instead of SIGPIPE. A
        // partial send is continued from the first unsent byte.
        ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
        if (n <= 0) throw std::runtime_error("data send failed");
        data.remove_prefix(static_cast<size_t>(n));
    }
}

std::string TestDataSocket::ReadAll(int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string out;
    char chunk[65536];
    for (;;) {
        pollfd p{fd_, POLLIN, 0};
        // A time-out, a poll error or a deadline already passed throws. Only recv returning 0, an
        // orderly close, ends the read.
        if (::poll(&p, 1, LeftMs(deadline)) <= 0) throw std::runtime_error("data connection not closed in time");
        ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n < 0) throw std::runtime_error("data receive failed");
        if (n == 0) return out;
        out.append(chunk, static_cast<size_t>(n));
    }
}

int64_t TestDataSocket::Drain(int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    int64_t total = 0;
    // One 1 MiB (1 << 20 bytes) buffer is reused for every recv. The bytes are only counted, then
    // overwritten.
    std::string chunk(1 << 20, '\0');
    for (;;) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, LeftMs(deadline)) <= 0) throw std::runtime_error("data connection not closed in time");
        ssize_t n = ::recv(fd_, chunk.data(), chunk.size(), 0);
        if (n < 0) throw std::runtime_error("data receive failed");
        if (n == 0) return total;
        total += n;
    }
}

std::string TestDataSocket::Read(size_t count, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string out;
    while (out.size() < count) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, LeftMs(deadline)) <= 0) throw std::runtime_error("too few data bytes in time");
        // Each recv asks only for the bytes still missing, so nothing beyond count is taken from
        // the socket. With count 10 and 4 bytes already read, it asks for at most 6.
        std::string chunk(count - out.size(), '\0');
        ssize_t n = ::recv(fd_, chunk.data(), chunk.size(), 0);
        // A close before count bytes have arrived is an error here, unlike in ReadAll.
        if (n <= 0) throw std::runtime_error("data connection ended early");
        out.append(chunk.data(), static_cast<size_t>(n));
    }
    return out;
}

void TestDataSocket::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void TestDataSocket::Reset() {
    if (fd_ < 0) return;
    // Linger switched on with a zero time-out makes close send a reset (RST) instead of a normal
    // FIN.
    linger l{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    Close();
}

TestDataListener::TestDataListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 asks the kernel for a free port, and getsockname then reads back the one it chose.
    // The listen backlog is 4.
    sockaddr_in addr = Loopback("127.0.0.1", 0);
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 4) != 0)
        throw std::runtime_error("test listener failed");
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
}

TestDataListener::~TestDataListener() {
    if (fd_ >= 0) ::close(fd_);
}

TestDataSocket TestDataListener::Accept(int timeoutMs) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) throw std::runtime_error("no active data connection in time");
    return TestDataSocket(::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC));
}

int PasvPort(const std::string& replyLine) {
    static const std::regex re(R"(\((\d+),(\d+),(\d+),(\d+),(\d+),(\d+)\))");
    std::smatch m;
    if (!std::regex_search(replyLine, m, re)) throw std::runtime_error("no PASV address in: " + replyLine);
    // The last two numbers are the port's high and low byte: (127,0,0,1,19,137) gives 19*256+137 =
    // 5001.
    return std::stoi(m[5]) * 256 + std::stoi(m[6]);
}

int EpsvPort(const std::string& replyLine) {
    // Matches the (|||port|) form, in which the port is given directly in decimal.
    static const std::regex re(R"(\(\|\|\|(\d+)\|\))");
    std::smatch m;
    if (!std::regex_search(replyLine, m, re)) throw std::runtime_error("no EPSV port in: " + replyLine);
    return std::stoi(m[1]);
}

int FreePort() {
    // The port is chosen by binding port 0, and the socket is closed straight away, so the port is
    // free only at that moment and may be taken before it is used.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr = Loopback("127.0.0.1", 0);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

}  // namespace tessor::ftp::testing
