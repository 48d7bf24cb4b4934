// RunDataTransfer: brings up the prepared data connection, moves a stream or
// listing lines over it while watching the control connection, sends the final
// reply and then runs the commands that arrived meanwhile.
#include "ftp/transfer.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <condition_variable>
#include <mutex>
#include <memory>
#include <thread>

#include "ftp/command.h"
#include "ftp/data_channel.h"
#include "ftp/reply_texts.h"
#include "ftp/server.h"
#include "ftp/server_context.h"

namespace tessor::ftp {
namespace {

constexpr size_t kDownloadBlock = 102400;          // one download block; control is looked at between blocks
constexpr size_t kUploadBuffer = 256 * 1024;       // uploads are read in large pieces
constexpr size_t kListBatchLines = 10;             // listings look at the control connection every tenth line
constexpr size_t kListBatchBytes = 64 * 1024;      // ... and never build a write larger than this
constexpr size_t kMaxPendingCommands = 256;        // beyond this the client's lines wait in the socket
constexpr int kIdleWaitMs = 1000;                  // an idle upload looks at the control connection this often
constexpr auto kWatchInterval = std::chrono::milliseconds(250);

// A queued line the reader cut for its length. The reader ends a line at LF,
// so no real line can be a single LF.
const std::string kTooLongLine = "\n";

// The queue of lines that arrived during transfers. A transfer started by a
// queued line adds to the queue of the transfer that runs the queue, so queued
// transfers never nest deeper than one level. One per session thread.
thread_local std::vector<std::string>* t_pendingQueue = nullptr;

class TPendingScope {
public:
    TPendingScope() : outermost_(t_pendingQueue == nullptr) {
        if (outermost_) t_pendingQueue = &own_;
    }
    ~TPendingScope() {
        if (outermost_) t_pendingQueue = nullptr;
    }
    TPendingScope(const TPendingScope&) = delete;
    TPendingScope& operator=(const TPendingScope&) = delete;

    std::vector<std::string>& Lines() { return *t_pendingQueue; }

    // Runs the queued lines in arrival order, like received lines, until the
    // queue is empty or the control connection is closed.
    void Run(TFTPServerContext& session) {
        if (!outermost_) return;
        while (!own_.empty() && session.Connection().Connected()) {
            std::string line = std::move(own_.front());
            own_.erase(own_.begin());
            if (line == kTooLongLine)
                session.Connection().Write(TReplyFTP(500, texts::kLineTooLong).FormatWire());
            else
                session.Server().DispatchLine(session, line);
        }
    }

private:
    bool outermost_;
    std::vector<std::string> own_;
};

// Releases what the channel still holds and the channel itself, once, however
// the transfer ends. Only the channel this transfer ran on is released.
class TChannelRelease {
public:
    TChannelRelease(TFTPServerContext& session, TDataChannel& channel) : session_(session), channel_(&channel) {}
    ~TChannelRelease() { Now(); }
    TChannelRelease(const TChannelRelease&) = delete;
    TChannelRelease& operator=(const TChannelRelease&) = delete;

    void Now() {
        if (!channel_) return;
        session_.TransferRunning = false;
        channel_->DataStream.reset();
        channel_->DataLines.reset();
        if (session_.DataChannel.get() == channel_) session_.DataChannel.reset();
        channel_ = nullptr;
    }

private:
    TFTPServerContext& session_;
    TDataChannel* channel_;
};

// While data moves, the session's thread may sit in a blocking write to a
// client that does not read. When the control connection is closed under it
// (engine stop, a kick) or the engine stops, this watcher stops the channel so
// that the write returns and the session can end.
class TTransferWatch {
public:
    explicit TTransferWatch(TDataChannel& channel) : channel_(channel), thread_([this] { Watch(); }) {}
    ~TTransferWatch() {
        {
            std::lock_guard<std::mutex> lock(lock_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    TTransferWatch(const TTransferWatch&) = delete;
    TTransferWatch& operator=(const TTransferWatch&) = delete;

private:
    void Watch() {
        TFTPServerContext& session = channel_.ControlSession;
        std::unique_lock<std::mutex> lock(lock_);
        while (!done_) {
            wake_.wait_for(lock, kWatchInterval);
            if (done_) break;
            if (!session.Connection().Connected() || !session.Server().Active()) {
                channel_.Stop();
                break;
            }
        }
    }

    TDataChannel& channel_;
    std::mutex lock_;                // guards done_
    std::condition_variable wake_;
    bool done_ = false;
    std::thread thread_;
};

// sendfile() on a connection the client has dropped raises SIGPIPE; the
// engine wants the EPIPE error instead.
void IgnoreBrokenPipe() {
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

void SendStreamData(TDataChannel& channel, std::vector<std::string>& pending) {
    TFTPServerContext& session = channel.ControlSession;
    TStream& stream = *channel.DataStream;
    const int fd = stream.NativeHandle();
    std::unique_ptr<char[]> buffer;
    if (fd < 0) buffer = std::make_unique<char[]>(kDownloadBlock);
    while (!channel.Stopped.load()) {
        const int64_t remaining = stream.Size() - stream.Position();
        if (remaining <= 0) break;
        const size_t block = static_cast<size_t>(std::min<int64_t>(remaining, kDownloadBlock));
        if (fd >= 0) {
            int64_t offset = stream.Position();
            size_t sent = 0;
            while (sent < block) {
                size_t n = channel.Data.SendFile(fd, &offset, block - sent);
                if (n == 0) break;   // the file is shorter than it was
                sent += n;
            }
            stream.Seek(offset);
            if (sent < block) break;
        } else {
            size_t n = stream.Read(buffer.get(), block);
            if (n == 0) break;
            channel.Data.SendAll(buffer.get(), n);
        }
        if (stream.Position() < stream.Size()) PollControlChannel(session, pending);
    }
}

// Returns true when the client ended the data by closing the connection (the
// normal end of an upload), false when the channel was stopped.
bool ReceiveStreamData(TDataChannel& channel, std::vector<std::string>& pending) {
    TFTPServerContext& session = channel.ControlSession;
    TStream& stream = *channel.DataStream;
    auto buffer = std::make_unique<char[]>(kUploadBuffer);
    bool clientClosed = false;
    while (!channel.Stopped.load()) {
        if (!channel.Data.WaitReadable(kIdleWaitMs)) {
            PollControlChannel(session, pending);
            continue;
        }
        size_t n = channel.Data.Receive(buffer.get(), kUploadBuffer);
        if (n == 0) {
            clientClosed = !channel.Stopped.load();
            break;
        }
        stream.Write(buffer.get(), n);
        PollControlChannel(session, pending);
    }
    // Anything beyond the data received (a size reserved by ALLO) goes.
    stream.SetSize(stream.Position());
    // An ABOR sent along with the end of the data still counts.
    PollControlChannel(session, pending);
    return clientClosed && !channel.Stopped.load();
}

void SendLineData(TDataChannel& channel, std::vector<std::string>& pending) {
    TFTPServerContext& session = channel.ControlSession;
    const std::vector<std::string>& lines = *channel.DataLines;
    std::string batch;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (channel.Stopped.load()) return;
        batch.append(lines[i]).append("\r\n");
        const bool last = i + 1 == lines.size();
        const bool pollPoint = i % kListBatchLines == 0 && !last;
        if (pollPoint || last || batch.size() >= kListBatchBytes) {
            channel.Data.SendAll(batch.data(), batch.size());
            batch.clear();
        }
        if (pollPoint) {
            if (channel.Stopped.load()) return;
            PollControlChannel(session, pending);
        }
    }
}

// Moves the channel's data. Returns false when the move failed (a broken data
// connection, a failing stream); a closed control connection is passed on.
bool MoveData(TDataChannel& channel, std::vector<std::string>& pending) {
    TFTPServerContext& session = channel.ControlSession;
    bool ok = true;
    bool clientClosed = false;
    session.TransferRunning = true;
    {
        TTransferWatch watch(channel);
        try {
            if (channel.DataStream && channel.Operation == TDataOperation::Retrieve)
                SendStreamData(channel, pending);
            else if (channel.DataStream)
                clientClosed = ReceiveStreamData(channel, pending);
            else if (channel.DataLines && channel.Operation == TDataOperation::Retrieve)
                SendLineData(channel, pending);
        } catch (const TConnectionClosed&) {
            session.TransferRunning = false;
            channel.DataStream.reset();   // an upload is not complete
            throw;
        } catch (const std::exception&) {
            ok = false;
        }
    }
    session.TransferRunning = false;
    // The upload stream learns its outcome just before it is released.
    if (channel.DataStream && channel.Operation == TDataOperation::Store && ok && clientClosed &&
        !channel.Stopped.load())
        channel.DataStream->MarkComplete();
    channel.DataStream.reset();
    channel.Data.Close();
    return ok;
}

}  // namespace

void RunDataTransfer(TCommand& command) {
    TFTPServerContext& session = command.Context;
    if (!session.DataChannel) return;
    TDataChannel& channel = *session.DataChannel;
    IgnoreBrokenPipe();
    TPendingScope pending;
    TChannelRelease release(session, channel);

    // A failure here has already told the client (426); the stream and the
    // channel are released on the way out and the error ends the session.
    if (ConnectDataChannel(channel) == TConnectResult::Refused) {
        channel.FinalReply = channel.FailureReply;
    } else {
        const bool ok = MoveData(channel, pending.Lines());
        channel.FinalReply = ok ? channel.SuccessReply : channel.FailureReply;
    }
    command.Reply = channel.FinalReply;
    if (command.Reply.Code() != 0) command.SendReply();
    // The channel goes before the queued lines run: a queued set-up command
    // prepares a new channel that must not be released with this one.
    release.Now();
    pending.Run(session);
}

void PollControlChannel(TFTPServerContext& session, std::vector<std::string>& pending) {
    if (pending.size() >= kMaxPendingCommands) return;
    TCommandLine line = session.Connection().ReadLine(0);
    if (line.TooLong) {
        pending.push_back(kTooLongLine);
        return;
    }
    if (line.Line.empty()) return;
    if (session.Server().TransferCommands.HandleCommand(session, line.Line)) return;
    pending.push_back(std::move(line.Line));
}

}  // namespace tessor::ftp
