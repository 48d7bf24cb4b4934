// The one transfer operation shared by downloads, uploads and listings.
#pragma once
#include <string>
#include <vector>

namespace tessor::ftp {

struct TCommand;
class TFTPServerContext;

// Opens the session's prepared data connection, moves DataStream / DataLines,
// sends the final reply, runs the commands that arrived meanwhile and releases
// the channel. Does nothing without a channel.
void RunDataTransfer(TCommand& command);

// Reads one waiting command line (waits at most 1 ms); ABOR and STAT run at
// once, other lines are queued in `pending`.
void PollControlChannel(TFTPServerContext& session, std::vector<std::string>& pending);

}  // namespace tessor::ftp
