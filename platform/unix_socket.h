// Unix-domain stream sockets for control endpoints: listen, accept, connect,
// the peer's uid, and one bounded line each way. Every call here is
// non-blocking or bounded by a timeout.
#pragma once
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/unique_fd.h"

namespace tessor::platform {

// True when the path fits into a socket address.
bool FitsSocketPath(const std::string& path);

// A listening, non-blocking socket at path (mode 0600); the path must not
// exist. Throws std::runtime_error.
TUniqueFd ListenUnixSocket(const std::string& path, int backlog);
// A non-blocking accepted connection, or an invalid fd when none is waiting.
TUniqueFd AcceptUnixClient(int listenFd);
// The uid of the process at the other end; nullopt when it cannot be told.
std::optional<uid_t> PeerUid(int fd);

enum class TConnectStatus { Connected, NoEndpoint, Failed };
// Connects without blocking; NoEndpoint when nothing listens at path
// (no file, or a stale one). The fd is valid only when Connected; on
// Failed, errno tells why.
TUniqueFd ConnectUnixSocket(const std::string& path, TConnectStatus& status);

// Sends all of data within timeoutMs; never raises SIGPIPE.
bool SendWithin(int fd, std::string_view data, int timeoutMs);
// One line (without LF) of at most kMaxControlLine bytes within timeoutMs;
// nullopt on timeout, close, error or an over-long line.
std::optional<std::string> ReceiveLineWithin(int fd, int timeoutMs);

}  // namespace tessor::platform
