/*
 * Speaks FTP's line protocol over plain POSIX sockets on loopback. Connect retries until the
 * server listens and checks for a 220 greeting, and Command sends one line and reads the reply.
 * ReadReply collects lines through ReadLine, which buffers received bytes and hands out one CR LF
 * line at a time; bytes after that line stay in buffer_ for the next read. broken_ is cleared at
 * the start of each reply and set by ReadLine on timeout or end of connection.
 */
#include "raw_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QThread>

namespace tessor::conf::test {
namespace {

sockaddr_in Loopback(uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

}  // namespace

TRawClient::~TRawClient() {
    // A descriptor of -1 means no socket is open, so nothing is closed.
    if (fd_ >= 0) ::close(fd_);
}

bool TRawClient::Connect(uint16_t port, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        // A new socket is made for each attempt; a socket whose connect failed is closed, not
        // reused.
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0) return false;
        const sockaddr_in address = Loopback(port);
        if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            // The greeting gets only the time left, so the whole call stays within timeoutMs.
            return ReadReply(static_cast<int>(deadline.remainingTime())).startsWith("220");
        }
        ::close(fd_);
        fd_ = -1;
        // A 50 ms pause between attempts while the server is not listening yet.
        QThread::msleep(50);
    }
    return false;
}

QByteArray TRawClient::Command(const QByteArray& line, int timeoutMs) {
    const QByteArray data = line + "\r\n";
    // MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising SIGPIPE; a
    // short send also counts as failure.
    if (fd_ < 0 || ::send(fd_, data.constData(), static_cast<size_t>(data.size()), MSG_NOSIGNAL) != data.size()) {
        return {};
    }
    return ReadReply(timeoutMs);
}

QByteArray TRawClient::ReadLine(int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!buffer_.contains("\r\n")) {
        pollfd p{fd_, POLLIN, 0};
        // Each poll waits only for the time left, so several partial reads share one timeout.
        const int left = static_cast<int>(deadline.remainingTime());
        if (left <= 0 || ::poll(&p, 1, left) <= 0) {
            broken_ = true;
            return {};
        }
        char chunk[4096];
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        // recv returns 0 when the peer has closed; that, like an error, ends the read with broken_
        // set and an empty line.
        if (n <= 0) {
            broken_ = true;
            return {};
        }
        buffer_.append(chunk, static_cast<qsizetype>(n));
    }
    // The line is returned without CR LF, and the two terminator bytes are removed from the buffer
    // along with it.
    const qsizetype end = buffer_.indexOf("\r\n");
    const QByteArray line = buffer_.left(end);
    buffer_.remove(0, end + 2);
    return line;
}

QByteArray TRawClient::ReadReply(int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    broken_ = false;
    QByteArray line = ReadLine(timeoutMs);
    // A multi-line reply ends with the line that has its code and a space.
    if (line.size() >= 4 && line[3] == '-') {
        const QByteArray end = line.left(3) + ' ';
        while (!line.startsWith(end)) {
            line = ReadLine(static_cast<int>(deadline.remainingTime()));
            // A timeout or closed connection partway through a multi-line reply gives an empty
            // result, not a partial line.
            if (broken_) return {};
        }
    }
    return line;
}

bool TRawClient::ClosedByPeer(int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        pollfd p{fd_, POLLIN, 0};
        // A timeout with no data means the connection is still open. Any data that does arrive is
        // discarded, and the loop reads on.
        if (::poll(&p, 1, static_cast<int>(deadline.remainingTime())) <= 0) return false;
        char chunk[4096];
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        // An error from recv counts as closed, the same as the peer's orderly close (0).
        if (n <= 0) return true;
    }
    return false;
}

uint16_t FreeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    // Binding to port 0 lets the kernel pick a free port, which getsockname then reads back. The
    // socket is closed afterwards, so another process may take the port before the caller uses it.
    sockaddr_in address = Loopback(0);
    socklen_t size = sizeof address;
    uint16_t port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(fd);
    return port;
}

}  // namespace tessor::conf::test
