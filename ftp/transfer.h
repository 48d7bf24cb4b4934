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

// Reads one waiting command line (does not wait); ABOR and STAT run at once,
// other lines are queued in `pending` (bounded: when it is full, lines stay unread).
void PollControlChannel(TFTPServerContext& session, std::vector<std::string>& pending);

// The name STOU stores under: "Temp" and eight upper-case hex digits from a
// millisecond counter, moved on while OnFileExistCheck (when assigned) reports
// the name as taken in the current directory.
std::string UniqueUploadName(TFTPServerContext& session);

}  // namespace tessor::ftp
