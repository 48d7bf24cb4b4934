// TSocket: thin RAII wrapper over the POSIX socket calls of the engine.
#include "ftp/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace tessor::ftp {
namespace {

// Throws TSocketError carrying both the system's message text for the error number and the number
// itself.
[[noreturn]] void ThrowErrno(int error) { throw TSocketError(std::strerror(error), error); }
// Reads errno when called, so it must come straight after the failing system call, before anything
// else can overwrite errno.
[[noreturn]] void ThrowErrno() { ThrowErrno(errno); }

// Fills a socket address from numeric text; false when the text is no address.
bool MakeAddress(const std::string& ip, int port, TIPVersion version, sockaddr_storage& addr, socklen_t& len) {
    // The storage is zeroed even when false is returned, so any family-specific fields the code
    // does not set (IPv6 flow info and scope id, for instance) stay zero.
    std::memset(&addr, 0, sizeof addr);
    // Port 0 passes and lets the system choose at bind; 70000 or -1 gives false, which the callers
    // turn into EINVAL.
    if (port < 0 || port > 65535) return false;
    if (version == TIPVersion::ipV4) {
        auto* a = reinterpret_cast<sockaddr_in*>(&addr);
        a->sin_family = AF_INET;
        a->sin_port = htons(static_cast<uint16_t>(port));
        // An empty ip means the IPv4 wildcard; inet_pton returns 1 only for valid numeric text, so
        // host names are refused.
        if (inet_pton(AF_INET, ip.empty() ? "0.0.0.0" : ip.c_str(), &a->sin_addr) != 1) return false;
        len = sizeof(sockaddr_in);
    } else {
        auto* a = reinterpret_cast<sockaddr_in6*>(&addr);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(static_cast<uint16_t>(port));
        if (inet_pton(AF_INET6, ip.empty() ? "::" : ip.c_str(), &a->sin6_addr) != 1) return false;
        len = sizeof(sockaddr_in6);
    }
    return true;
}

// SOCK_CLOEXEC keeps the descriptor from leaking into processes started with exec.
TSocket NewSocket(TIPVersion version) {
    int fd = ::socket(version == TIPVersion::ipV4 ? AF_INET : AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) ThrowErrno();
    return TSocket(fd);
}

std::string AddressText(const sockaddr_storage& addr) {
    // The buffer fits the longest IPv6 text and starts zeroed, so a family other than the two
    // handled yields an empty string.
    char text[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(addr).sin_addr, text, sizeof text);
    else if (addr.ss_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(addr).sin6_addr, text, sizeof text);
    return text;
}

int AddressPort(const sockaddr_storage& addr) {
    if (addr.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(addr).sin_port);
    if (addr.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(addr).sin6_port);
    // Unknown families report port 0.
    return 0;
}

sockaddr_storage Name(int fd, bool peer) {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    int rc = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&addr), &len)
                  : ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    // Throws on failure; with peer true that includes a socket that is not connected.
    if (rc != 0) ThrowErrno();
    return addr;
}

// poll() for one descriptor; EINTR restarts with the time that is left.
int PollOne(int fd, short events, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    // A negative timeout means no limit: the deadline is then never read and poll keeps getting
    // the negative value. With 5000 ms and a signal at 2000 ms, the retry waits about 3000 ms.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        pollfd p{fd, events, 0};
        int rc = ::poll(&p, 1, timeoutMs);
        // Returns 0 on time-out, otherwise the ready events, which may be POLLHUP or POLLERR
        // rather than the ones asked for.
        if (rc >= 0) return rc == 0 ? 0 : p.revents;
        if (errno != EINTR) ThrowErrno();
        if (timeoutMs >= 0) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            timeoutMs = left > 0 ? static_cast<int>(left) : 0;
        }
    }
}

}  // namespace

TSocket& TSocket::operator=(TSocket&& other) noexcept {
    if (this != &other) {
        // Closing first stops the old descriptor leaking; the self check keeps self-assignment
        // from closing the descriptor it would then keep.
        Close();
        fd_ = other.Release();
    }
    return *this;
}

// Hands the descriptor to the caller without closing it; this object no longer owns it.
int TSocket::Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
}

void TSocket::Close() {
    if (fd_ >= 0) ::close(fd_);
    // Setting -1 makes a second Close, and the destructor path, do nothing.
    fd_ = -1;
}

void TSocket::Shutdown() const {
    // Shutdown keeps the descriptor open but ends traffic, which the server relies on to wake its
    // accept loop during deactivation.
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

TSocket TSocket::Connect(const std::string& ip, int port, TIPVersion version, int timeoutMs) {
    sockaddr_storage addr;
    socklen_t len = 0;
    if (!MakeAddress(ip, port, version, addr, len)) ThrowErrno(EINVAL);
    TSocket s = NewSocket(version);
    int flags = ::fcntl(s.fd_, F_GETFL);
    ::fcntl(s.fd_, F_SETFL, flags | O_NONBLOCK);
    if (::connect(s.fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
        if (errno != EINPROGRESS) ThrowErrno();
        // A negative timeoutMs waits for as long as the connect takes.
        if (PollOne(s.fd_, POLLOUT, timeoutMs) == 0) ThrowErrno(ETIMEDOUT);
        int error = 0;
        socklen_t elen = sizeof error;
        ::getsockopt(s.fd_, SOL_SOCKET, SO_ERROR, &error, &elen);
        if (error != 0) ThrowErrno(error);
    }
    ::fcntl(s.fd_, F_SETFL, flags);
    return s;
}

TSocket TSocket::Listen(const std::string& ip, int port, TIPVersion version, int backlog, bool v6Only) {
    sockaddr_storage addr;
    socklen_t len = 0;
    if (!MakeAddress(ip, port, version, addr, len)) ThrowErrno(EINVAL);
    TSocket s = NewSocket(version);
    int on = 1;
    ::setsockopt(s.fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (version == TIPVersion::ipV6) {
        int only = v6Only ? 1 : 0;
        ::setsockopt(s.fd_, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
    }
    // Errors such as EADDRINUSE propagate; Activate catches them to retry IPv6 on another port.
    if (::bind(s.fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0) ThrowErrno();
    if (::listen(s.fd_, backlog) != 0) ThrowErrno();
    return s;
}

TSocket TSocket::Accept(int timeoutMs) const {
    // An invalid TSocket means nothing arrived in time; callers test Valid().
    if (PollOne(fd_, POLLIN, timeoutMs) == 0) return TSocket();
    int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) return TSocket(fd);
    // A connection that went away before we took it, or a signal: simply none.
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNABORTED || errno == EINTR || errno == EPROTO)
        return TSocket();
    // Any other error reaches the caller; the accept loop sleeps and retries on it.
    ThrowErrno();
}

void TSocket::SetNoDelay() const {
    int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

bool TSocket::PeerConnected() const {
    if (fd_ < 0) return false;
    pollfd p{fd_, static_cast<short>(POLLIN | POLLRDHUP), 0};
    // A zero-wait poll: no events, or a failed poll, count as still connected. Readable data alone
    // does not count as gone; only a hang-up, read-side close or error does.
    if (::poll(&p, 1, 0) <= 0) return true;
    return (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) == 0;
}

bool TSocket::WaitReadable(int timeoutMs) const { return PollOne(fd_, POLLIN, timeoutMs) != 0; }

size_t TSocket::Receive(void* buffer, size_t size) const {
    for (;;) {
        // A return of 0 means the peer closed its side in order; EINTR is retried.
        ssize_t n = ::recv(fd_, buffer, size, 0);
        if (n >= 0) return static_cast<size_t>(n);
        if (errno != EINTR) ThrowErrno();
    }
}

void TSocket::SendAll(const void* data, size_t size) const {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        // MSG_NOSIGNAL turns a vanished peer into an EPIPE error instead of a SIGPIPE that would
        // end the process. Partial sends loop: of 10000 bytes, if 6000 go out the next send
        // carries 4000.
        ssize_t n = ::send(fd_, p, size, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowErrno();
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
}

size_t TSocket::SendFile(int fileFd, int64_t* offset, size_t count) const {
    for (;;) {
        off_t off = static_cast<off_t>(*offset);
        // The kernel advances off by the bytes sent, which may be fewer than count; 0 means end of
        // file. The new position is copied back through offset.
        ssize_t n = ::sendfile(fd_, fileFd, &off, count);
        if (n >= 0) {
            *offset = off;
            return static_cast<size_t>(n);
        }
        if (errno != EINTR) ThrowErrno();
    }
}

std::string TSocket::PeerIP() const { return AddressText(Name(fd_, true)); }
int TSocket::PeerPort() const { return AddressPort(Name(fd_, true)); }
std::string TSocket::LocalIP() const { return AddressText(Name(fd_, false)); }
int TSocket::LocalPort() const { return AddressPort(Name(fd_, false)); }

TIPVersion TSocket::Family() const {
    // Any family other than AF_INET6 is reported as ipV4.
    return Name(fd_, false).ss_family == AF_INET6 ? TIPVersion::ipV6 : TIPVersion::ipV4;
}

bool HostHasIPv6() {
    try {
        TSocket s = NewSocket(TIPVersion::ipV6);
        sockaddr_storage addr;
        socklen_t len = 0;
        MakeAddress("::1", 0, TIPVersion::ipV6, addr, len);
        // IPv6 is judged usable when a socket can bind the loopback address on a system-chosen
        // port; the probe socket closes at scope end.
        return ::bind(s.Handle(), reinterpret_cast<sockaddr*>(&addr), len) == 0;
    } catch (const TSocketError&) {
        return false;
    }
}

}  // namespace tessor::ftp
