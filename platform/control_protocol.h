// The line protocol spoken on a service's control endpoint, as pure code.
// One request per connection, one reply, each a single line ending in LF:
//   requests  "STATUS", "STOP", "CONTINUE", "CONTROL <code>" (code 128..255)
//   replies   "OK <state>" (state as ServiceStateName gives it) or "ERR <text>"
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/service_manager.h"

namespace tessor::platform {

// Longest request or reply line accepted, terminator included.
inline constexpr size_t kMaxControlLine = 256;

// User-defined control codes are 128..255.
bool IsUserControlCode(uint32_t code);

enum class TControlVerb { Status, Stop, Continue, Control };

struct TControlRequest {
    TControlVerb Verb = TControlVerb::Status;
    uint32_t Code = 0;   // only for Control
};

// Either a request or the reason it was refused (ready to go after "ERR ").
struct TRequestParse {
    std::optional<TControlRequest> Request;
    std::string Error;
};

// line: one request without its LF (a trailing CR is tolerated).
TRequestParse ParseControlRequest(std::string_view line);
std::string FormatControlRequest(const TControlRequest& request);   // with LF

struct TControlReply {
    bool Ok = false;
    TServiceState State = TServiceState::Stopped;   // when Ok
    std::string Error;                              // when not Ok
};

std::string FormatOkReply(TServiceState state);           // "OK running\n"
std::string FormatErrorReply(std::string_view text);      // "ERR text\n", text made one bounded line
// line: one reply without its LF; nullopt when it is not a well-formed reply.
std::optional<TControlReply> ParseControlReply(std::string_view line);

std::optional<TServiceState> ParseServiceStateName(std::string_view name);

// Gathers bytes of one line from a peer, refusing more than kMaxControlLine.
class TLineAccumulator {
public:
    enum class TStatus { NeedMore, Complete, TooLong };
    // Appends what came in; bytes after the first LF are ignored.
    TStatus Feed(std::string_view bytes);
    TStatus Status() const { return status_; }
    // The line without its LF (valid once Complete).
    const std::string& Line() const { return line_; }

private:
    std::string line_;
    TStatus status_ = TStatus::NeedMore;
};

}  // namespace tessor::platform
