// One request to a service's control endpoint and its reply.
#pragma once
#include <string>

#include "platform/control_protocol.h"

namespace tessor::platform {

enum class TRequestOutcome {
    Replied,      // Reply holds the service's answer
    NoEndpoint,   // nothing listens there: the service process is not serving
    NoAnswer,     // connected (or could not connect) but no well-formed reply in time
};

struct TRequestResult {
    TRequestOutcome Outcome = TRequestOutcome::NoAnswer;
    TControlReply Reply;
    std::string Problem;   // NoAnswer: what went wrong, in words
};

TRequestResult SendControlRequest(const std::string& socketPath, const TControlRequest& request, int timeoutMs);

}  // namespace tessor::platform
