// TSocket: an owned TCP socket and the few POSIX calls the engine makes on it.
// Every socket call of the engine lives here or in connection.cpp.
#pragma once
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

namespace tessor::ftp {

enum class TIPVersion { ipV4, ipV6 };

struct TSocketError : std::exception {
    explicit TSocketError(std::string message, int error = 0)
        : Message(std::move(message)), Errno(error) {}
    const char* what() const noexcept override { return Message.c_str(); }
    std::string Message;
    int Errno;
};

class TSocket {
public:
    TSocket() = default;
    explicit TSocket(int fd) : fd_(fd) {}
    TSocket(TSocket&& other) noexcept : fd_(other.Release()) {}
    TSocket& operator=(TSocket&& other) noexcept;
    TSocket(const TSocket&) = delete;
    TSocket& operator=(const TSocket&) = delete;
    ~TSocket() { Close(); }

    int Handle() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    int Release();
    void Close();
    // Wakes a thread blocked on this socket (shutdown both ways); safe from any thread.
    void Shutdown() const;

    // Outgoing connection from any local address; throws TSocketError.
    static TSocket Connect(const std::string& ip, int port, TIPVersion version, int timeoutMs);
    // Bound and listening socket; port 0 lets the system choose. Throws TSocketError
    // (errno kept in Errno so callers can tell "in use" from other failures).
    static TSocket Listen(const std::string& ip, int port, TIPVersion version, int backlog, bool v6Only = true);
    // Waits up to timeoutMs for a connection; an invalid socket when none came.
    TSocket Accept(int timeoutMs) const;

    // Waits up to timeoutMs (-1: forever) until readable; true when readable or closed.
    bool WaitReadable(int timeoutMs) const;
    // Reads what is there (blocking); 0 when the peer has closed; throws on error.
    size_t Receive(void* buffer, size_t size) const;
    // Writes everything; throws TSocketError on error (the peer reset, for example).
    void SendAll(const void* data, size_t size) const;
    // sendfile from fd at *offset, at most count bytes; returns bytes sent.
    size_t SendFile(int fileFd, int64_t* offset, size_t count) const;

    // Turns off send coalescing, so a short reply goes out at once.
    void SetNoDelay() const;
    // False once the peer has closed its side or the connection failed
    // (looks without waiting and without consuming input).
    bool PeerConnected() const;

    std::string PeerIP() const;
    int PeerPort() const;
    std::string LocalIP() const;
    int LocalPort() const;
    TIPVersion Family() const;

private:
    int fd_ = -1;
};

// True when the host can open an IPv6 socket on the loopback address.
bool HostHasIPv6();

}  // namespace tessor::ftp
