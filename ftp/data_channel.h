// TDataChannel: the one data connection a session has prepared (active or
// passive), and the routines that open, use and discard it.
#pragma once
#include <atomic>
#include <memory>
#include <string>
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
    ~TDataChannel();   // closes the listener and the data connection
    TDataChannel(const TDataChannel&) = delete;
    TDataChannel& operator=(const TDataChannel&) = delete;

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

// Length of one wait for the passive data connection; between waits the
// session, the engine and the channel are looked at again.
inline constexpr int kAcceptPollIntervalMs = 1000;
// Longest wait for an outgoing (active) data connection to be accepted.
inline constexpr int kActiveConnectTimeoutMs = 15000;
// Listen queue of a passive listener.
inline constexpr int kDataListenBacklog = 15;

// Discards the session's channel, if any, and makes a new one (passive: a
// listener with the engine's passive range, not yet bound).
TDataChannel& PrepareDataChannel(TFTPServerContext& session, bool passive);
// Stops the session's channel (unless already stopped) and releases it.
void DiscardDataChannel(TFTPServerContext& session);

// Binds and starts the passive listener of `channel` at IP: Port when Port is
// set, else the highest free port of BoundPortMin..BoundPortMax, else any port.
// Fires OnDataPortBeforeBind / OnDataPortAfterBind around the bind. Throws
// TFTPError with the text the client is to see.
void StartListener(TDataChannel& channel);

enum class TConnectResult { Connected, Refused };
// Brings the data connection up. On failure writes FailureReply to the control
// connection and throws.
TConnectResult ConnectDataChannel(TDataChannel& channel);

}  // namespace tessor::ftp
