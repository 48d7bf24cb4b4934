#include "platform/control_client.h"

#include <cerrno>
#include <cstring>

#include "platform/unix_socket.h"

namespace tessor::platform {

TRequestResult SendControlRequest(const std::string& socketPath, const TControlRequest& request, int timeoutMs) {
    TRequestResult result;
    TConnectStatus status;
    TUniqueFd fd = ConnectUnixSocket(socketPath, status);
    if (status == TConnectStatus::NoEndpoint) {
        result.Outcome = TRequestOutcome::NoEndpoint;
        return result;
    }
    if (!fd.Valid()) {
        result.Problem = std::string("cannot reach the service process: ") + std::strerror(errno);
        return result;
    }
    // A refusal may come before the request has gone out (the service answers
    // a caller it does not accept at once), so read even when sending failed.
    SendWithin(fd.Get(), FormatControlRequest(request), timeoutMs);
    result.Problem = "the service process does not answer";
    const auto line = ReceiveLineWithin(fd.Get(), timeoutMs);
    if (!line) return result;
    const auto reply = ParseControlReply(*line);
    if (!reply) {
        result.Problem = "the service process gave an answer that makes no sense";
        return result;
    }
    result.Outcome = TRequestOutcome::Replied;
    result.Reply = *reply;
    return result;
}

}  // namespace tessor::platform
