#include "platform/control_client.h"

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
    if (!fd.Valid()) return result;
    // A refusal may come before the request has gone out (the service answers
    // a caller it does not accept at once), so read even when sending failed.
    SendWithin(fd.Get(), FormatControlRequest(request), timeoutMs);
    const auto line = ReceiveLineWithin(fd.Get(), timeoutMs);
    if (!line) return result;
    const auto reply = ParseControlReply(*line);
    if (!reply) return result;
    result.Outcome = TRequestOutcome::Replied;
    result.Reply = *reply;
    return result;
}

}  // namespace tessor::platform
