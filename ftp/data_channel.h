// TDataChannel: the one data connection a session has prepared (active or
// passive), and the routines that open, use and discard it.
#pragma once
#include <atomic>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "ftp/reply.h"
#include "ftp/socket.h"
#include "ftp/stream.h"

namespace tessor::ftp {

class TFTPServerContext;

enum class TDataOperation { Retrieve, Store };

class TDataChannel {
public:
    TDataChannel(TFTPServerContext& session, bool passive);
    ~TDataChannel();

    TFTPServerContext& ControlSession;
    bool Passive;
    bool RequireSameIP = true;
    TReplyFTP SuccessReply, FailureReply, FinalReply;
    TDataOperation Operation = TDataOperation::Retrieve;
    // What is to be moved: a stream (owned) or listing lines; empty for none.
    std::unique_ptr<TStream> DataStream;
    std::unique_ptr<std::vector<std::string>> DataLines;
    std::atomic<bool> Stopped{false};

    // Endpoint: active: where to connect; passive: where the listener binds.
    std::string IP;
    int Port = 0;
    TIPVersion IPVersion = TIPVersion::ipV4;
    int BoundPortMin = 0, BoundPortMax = 0;   // passive range (0, 0: any port)

    TSocket Listener;      // passive: bound and listening until one connection came
    TSocket Data;          // the data connection once made

    // Stops the channel from another place on the session's thread (ABOR): marks
    // it stopped and wakes whatever waits on its sockets.
    void Stop();
};

}  // namespace tessor::ftp

namespace tessor::ftp {

// Discards the session's channel, if any, and makes a new one (passive: a
// listener with the engine's passive range, not yet bound).
TDataChannel& PrepareDataChannel(TFTPServerContext& session, bool passive);
// Stops the session's channel (unless already stopped) and releases it.
void DiscardDataChannel(TFTPServerContext& session);

enum class TConnectResult { Connected, Refused };
// Brings the data connection up. On failure writes FailureReply to the control
// connection and throws.
TConnectResult ConnectDataChannel(TDataChannel& channel);

}  // namespace tessor::ftp
