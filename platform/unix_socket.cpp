/*
 * Wraps AF_UNIX stream sockets for the control endpoint. The service side listens, accepts clients
 * and reads each peer's uid; the client side connects, sends a request and reads one reply line.
 * Every socket is nonblocking and close-on-exec, so sends and receives loop over EINTR and EAGAIN,
 * waiting in poll against a steady-clock deadline fixed when the call starts. Connect failures are
 * split into a missing endpoint and other failures, so a caller can tell a stopped service from an
 * unreachable one.
 */
#include "platform/unix_socket.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include "platform/control_protocol.h"

namespace tessor::platform {

namespace {

using TClock = std::chrono::steady_clock;

bool MakeAddress(const std::string& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    // Refuses an empty path and any path that leaves no room for a terminating NUL. Because
    // address was zeroed first, the copied path ends in NUL; the longest accepted path is sizeof
    // sun_path minus one characters.
    if (path.empty() || path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

int RemainingMs(TClock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
    // Never negative: a passed deadline gives 0, so poll returns at once instead of blocking
    // indefinitely as a negative timeout would.
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for events on fd until the deadline; false on timeout or error.
bool WaitFor(int fd, short events, TClock::time_point deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, RemainingMs(deadline));
        if (n < 0 && errno == EINTR) continue;
        // On EINTR the remaining time is recomputed before polling again. A timeout (n == 0) and
        // any other error both give false.
        return n > 0;
    }
}

}  // namespace

// Applies only the length rule of MakeAddress, so callers can reject a path before trying to bind.
bool FitsSocketPath(const std::string& path) {
    sockaddr_un address;
    return MakeAddress(path, address);
}

TUniqueFd ListenUnixSocket(const std::string& path, int backlog) {
    sockaddr_un address;
    if (!MakeAddress(path, address)) throw std::runtime_error("the control endpoint path is too long: " + path);
    TUniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd.Valid()) throw std::runtime_error(std::string("cannot create the control endpoint: ") + std::strerror(errno));
    // The socket file is created with the process umask; narrow it so that no
    // other user gets even a moment of access before the chmod below.
    const mode_t oldMask = ::umask(0177);
    // errno is saved right after bind so that the message reports bind's own error after the umask
    // restore.
    const int bound = ::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const int bindError = errno;
    ::umask(oldMask);
    // bind fails when the path already exists. A leftover socket file is not removed here.
    if (bound != 0) throw std::runtime_error("cannot open the control endpoint " + path + ": " + std::strerror(bindError));
    // On a chmod or listen failure, the file that bind created is unlinked before throwing.
    if (::chmod(path.c_str(), 0600) != 0 || ::listen(fd.Get(), backlog) != 0) {
        const int error = errno;
        ::unlink(path.c_str());
        throw std::runtime_error("cannot open the control endpoint " + path + ": " + std::strerror(error));
    }
    return fd;
}

TUniqueFd AcceptUnixClient(int listenFd) {
    for (;;) {
        // With no client pending on the nonblocking listener, accept4 fails with EAGAIN and the
        // caller gets an invalid TUniqueFd.
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0 && errno == EINTR) continue;
        return TUniqueFd(fd);
    }
}

std::optional<uid_t> PeerUid(int fd) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    // SO_PEERCRED reports the peer's credentials as of connect time. A returned size other than
    // the full struct is treated as failure.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials)
        return std::nullopt;
    return credentials.uid;
}

TUniqueFd ConnectUnixSocket(const std::string& path, TConnectStatus& status) {
    status = TConnectStatus::Failed;
    sockaddr_un address;
    if (!MakeAddress(path, address)) {
        // errno is set so that callers can report the reason with strerror; status stays Failed.
        errno = ENAMETOOLONG;
        return {};
    }
    TUniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd.Valid()) return {};
    int rc;
    do {
        rc = ::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        status = TConnectStatus::Connected;
        return fd;
    }
    // ENOENT: no socket file; ECONNREFUSED: a file nobody listens on (the
    // process ended without removing it). Anything else (a full backlog,
    // no permission) is a failure to reach a process that may be there.
    const int error = errno;
    if (error == ENOENT || error == ECONNREFUSED) status = TConnectStatus::NoEndpoint;
    fd.Reset();
    // errno is restored after Reset, because close may overwrite it.
    errno = error;
    return {};
}

// All of data must go out before a single deadline set at entry. A send that returns 0, or any
// error other than EINTR or EAGAIN, gives false. MSG_NOSIGNAL turns a closed peer into an EPIPE
// error instead of SIGPIPE.
bool SendWithin(int fd, std::string_view data, int timeoutMs) {
    const auto deadline = TClock::now() + std::chrono::milliseconds(timeoutMs);
    while (!data.empty()) {
        const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            data.remove_prefix(static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitFor(fd, POLLOUT, deadline)) continue;
        return false;
    }
    return true;
}

// Reads at most kMaxControlLine bytes per recv until the accumulator reports a complete line. An
// overlong line, a timeout or a read error gives nullopt.
std::optional<std::string> ReceiveLineWithin(int fd, int timeoutMs) {
    const auto deadline = TClock::now() + std::chrono::milliseconds(timeoutMs);
    TLineAccumulator line;
    char buffer[kMaxControlLine];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            const auto status = line.Feed(std::string_view(buffer, static_cast<size_t>(n)));
            if (status == TLineAccumulator::TStatus::Complete) return line.Line();
            if (status == TLineAccumulator::TStatus::TooLong) return std::nullopt;
            continue;
        }
        // The peer closed the connection before a full line arrived.
        if (n == 0) return std::nullopt;
        if (errno == EINTR) continue;
        if ((errno == EAGAIN || errno == EWOULDBLOCK) && WaitFor(fd, POLLIN, deadline)) continue;
        return std::nullopt;
    }
}

}  // namespace tessor::platform
