// The data channel: preparing, binding, connecting and discarding the one data
// connection of a session.
#include "ftp/data_channel.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "ftp/command.h"
#include "ftp/reply_texts.h"
#include "ftp/server.h"
#include "ftp/server_context.h"
#include "ftp/text_format.h"

namespace tessor::ftp {
namespace {

using Clock = std::chrono::steady_clock;

TSocket BindListener(TDataChannel& channel, int port) {
    return TSocket::Listen(channel.IP, port, channel.IPVersion, kDataListenBacklog);
}

// Waits for the client's connection to the passive listener. The wait ends when
// a connection arrives, the channel is stopped, the control connection or the
// engine goes away (a client that closed its control connection is seen at
// the next poll step, without reading its input), or the time-out has passed.
TSocket AcceptPassive(TDataChannel& channel) {
    TFTPServerContext& session = channel.ControlSession;
    const TFTPServer& server = session.Server();
    const auto deadline = Clock::now() + std::chrono::milliseconds(server.PassiveAcceptTimeoutMs);
    while (!channel.Stopped.load() && session.Connection().PeerStillConnected() && server.Active()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) break;
        TSocket accepted = channel.Listener.Accept(static_cast<int>(std::min<int64_t>(left, kAcceptPollIntervalMs)));
        if (accepted.Valid()) return accepted;
    }
    return TSocket();
}

// Tells the client the transfer failed (at that moment FailureReply is the 426
// of the transfer command). The control connection may be gone already.
void WriteFailureReply(TDataChannel& channel) {
    try {
        if (channel.FailureReply.Code() != 0)
            channel.ControlSession.Connection().Write(channel.FailureReply.FormatWire());
    } catch (const TConnectionClosed&) {
    }
}

}  // namespace

TDataChannel::TDataChannel(TFTPServerContext& session, bool passive)
    : ControlSession(session), Passive(passive), RequireSameIP(session.SecurityOptions.RequirePASVFromSameIP) {
    if (passive) {
        BoundPortMin = session.Server().PASVBoundPortMin();
        BoundPortMax = session.Server().PASVBoundPortMax();
    }
}

// The sockets close with their members; the data is released by the transfer.
TDataChannel::~TDataChannel() = default;

void TDataChannel::Stop() {
    Stopped.store(true);
    Listener.Shutdown();
    Data.Shutdown();
}

TDataChannel& PrepareDataChannel(TFTPServerContext& session, bool passive) {
    DiscardDataChannel(session);
    session.DataChannel = std::make_unique<TDataChannel>(session, passive);
    return *session.DataChannel;
}

void DiscardDataChannel(TFTPServerContext& session) {
    if (!session.DataChannel) return;
    // Releasing the channel closes its sockets.
    if (!session.DataChannel->Stopped.load()) session.DataChannel->Stop();
    session.DataChannel.reset();
}

void StartListener(TDataChannel& channel) {
    TFTPServerContext& session = channel.ControlSession;
    const TFTPServerEvents& events = session.Server().Events;
    channel.Listener.Close();
    if (events.OnDataPortBeforeBind) events.OnDataPortBeforeBind(session);

    const int min = channel.BoundPortMin, max = channel.BoundPortMax;
    if (channel.Port == 0 && min != 0 && max != 0) {
        if (min > max) throw TFTPError(Format(texts::kInvalidPortRange, min, max));
        // From the top of the range down; the first port that binds is kept.
        for (int port = max; port >= min && !channel.Listener.Valid(); --port) {
            try {
                channel.Listener = BindListener(channel, port);
            } catch (const TSocketError&) {
            }
        }
        if (!channel.Listener.Valid()) throw TFTPError(Format(texts::kCannotBindRange, min, max));
    } else {
        try {
            channel.Listener = BindListener(channel, channel.Port);
        } catch (const TSocketError&) {
            throw TFTPError(texts::kCouldNotBind);
        }
    }

    if (events.OnDataPortAfterBind) events.OnDataPortAfterBind(session);
}

TConnectResult ConnectDataChannel(TDataChannel& channel) {
    TFTPServerContext& session = channel.ControlSession;
    try {
        if (channel.Passive) {
            // A listener that could not be bound at set-up gets one more try.
            if (!channel.Listener.Valid() && !channel.Stopped.load()) StartListener(channel);
            channel.Data = AcceptPassive(channel);
            channel.Listener.Close();   // a passive channel serves exactly one connection
            if (!channel.Data.Valid()) throw TSocketError("No data connection was made", ETIMEDOUT);
            if (channel.RequireSameIP && channel.Data.PeerIP() != session.Connection().PeerIP()) {
                session.DataPortDenied = true;
                channel.FailureReply.SetReply(504, texts::kPortSameIP);
                channel.Data.Close();
                return TConnectResult::Refused;
            }
        } else {
            channel.Data = TSocket::Connect(channel.IP, channel.Port, channel.IPVersion, kActiveConnectTimeoutMs);
        }
    } catch (const std::exception&) {
        channel.Listener.Close();
        channel.Data.Close();
        WriteFailureReply(channel);
        throw;
    }
    return TConnectResult::Connected;
}

}  // namespace tessor::ftp
