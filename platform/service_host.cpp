/*
 * Runs a service process. RunServiceProcess takes the instance lock, clears the start marker,
 * opens the control socket and starts the service thread; TDispatcher then serves the socket on
 * the calling thread until the service thread finishes. TDispatcher is one poll loop over the
 * listening socket, the signal watch, the thread's wake descriptor and up to kMaxClients
 * connections. Each connection carries one request and gets one reply, then is closed. Status,
 * Stop and Continue are answered at once, while a control code goes to the service thread and is
 * answered when its result returns by client Id or when kControlTime runs out.
 */
#include "platform/service_host.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <iostream>
#include <vector>

#include "platform/control_protocol.h"
#include "platform/process_watch.h"
#include "platform/service_thread.h"
#include "platform/signal_watch.h"
#include "platform/unix_socket.h"

namespace tessor::platform {

namespace {

using TClock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr size_t kMaxClients = 16;         // further connections are closed at once
constexpr int kBacklog = 16;
constexpr auto kRequestTime = 2s;          // for a client to send its whole request
constexpr auto kControlTime = 30s;         // for the service to handle a control code
constexpr int kReplySendMs = 200;

// Removes the endpoint's file when the process stops serving.
struct TSocketFile {
    std::string Path;
    // Path is set only once the socket listens; socketFile is declared before the listening
    // descriptor, so the file is unlinked after that descriptor closes.
    ~TSocketFile() {
        if (!Path.empty()) ::unlink(Path.c_str());
    }
};

struct TClient {
    TUniqueFd Fd;
    TLineAccumulator Line;
    TClock::time_point Deadline;
    uint64_t Id = 0;
    // While Waiting, the client is not read, and its deadline is kControlTime.
    bool Waiting = false;   // its request is with the service thread
};

class TDispatcher {
public:
    TDispatcher(int listenFd, TServiceThread& thread, TSignalWatch& signals)
        : listenFd_(listenFd), thread_(thread), signals_(signals) {}

    void Run() {
        // Replied clients are dropped only after PollOnce and ExpireClients, so the indexes
        // PollOnce pairs with its pollfd entries stay valid for a whole pass.
        while (!thread_.Finished()) {
            PollOnce();
            ExpireClients();
            std::erase_if(clients_, [](const TClient& c) { return !c.Fd.Valid(); });
        }
        // After the thread finishes, results still queued are delivered before the remaining
        // waiting clients are told the service stopped.
        DeliverResults();
        for (TClient& client : clients_)
            if (client.Waiting) Reply(client, FormatErrorReply("the service has stopped"));
        clients_.clear();
    }

private:
    void PollOnce() {
        std::vector<pollfd> fds{{listenFd_, POLLIN, 0}, {signals_.Fd(), POLLIN, 0}, {thread_.WakeFd(), POLLIN, 0}};
        // A waiting client is polled with no events, so its further bytes are not read; fds[i + 3]
        // pairs with clients_[i].
        for (const TClient& client : clients_) fds.push_back({client.Fd.Get(), client.Waiting ? short(0) : short(POLLIN), 0});
        // A timeout or a failed poll, such as one interrupted by a signal, just ends this pass;
        // deadlines are then checked by ExpireClients.
        if (::poll(fds.data(), fds.size(), NextTimeoutMs()) <= 0) return;
        if (fds[1].revents != 0 && signals_.TakeStopSignal()) thread_.RequestStop();
        if (fds[2].revents != 0) DeliverResults();
        // Clients first: accepting may grow the vector the indexes refer to.
        for (size_t i = 0; i + 3 < fds.size(); ++i)
            if (fds[i + 3].revents != 0 && !clients_[i].Waiting) ReadClient(clients_[i]);
        if (fds[0].revents != 0) AcceptClients();
    }

    int NextTimeoutMs() const {
        auto next = TClock::now() + 1s;
        for (const TClient& client : clients_) next = std::min(next, client.Deadline);
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(next - TClock::now()).count();
        // The +1 rounds up the truncated milliseconds so poll does not wake just before a
        // deadline: a deadline 1.6 ms away gives 1, then 2. A passed deadline gives 0, and the
        // wait never exceeds 1000 ms.
        return static_cast<int>(std::clamp<long long>(ms + 1, 0, 1000));
    }

    void AcceptClients() {
        for (;;) {
            TUniqueFd fd = AcceptUnixClient(listenFd_);
            // Accepting repeats until AcceptUnixClient yields no descriptor; a refused connection
            // gets an ERR reply and is closed when fd leaves scope.
            if (!fd.Valid()) return;
            if (!AllowedPeer(fd.Get())) {
                SendWithin(fd.Get(), FormatErrorReply("access denied"), kReplySendMs);
                continue;
            }
            if (clients_.size() >= kMaxClients) {
                SendWithin(fd.Get(), FormatErrorReply("too many requests at once"), kReplySendMs);
                continue;
            }
            // Ids start at 1 and only grow, so a late result cannot match a newer client.
            clients_.push_back({std::move(fd), {}, TClock::now() + kRequestTime, ++lastId_, false});
        }
    }

    // Only the service's own user and root may control it.
    static bool AllowedPeer(int fd) {
        const auto uid = PeerUid(fd);
        // A peer whose uid cannot be read is refused.
        return uid && (*uid == 0 || *uid == ::geteuid());
    }

    void ReadClient(TClient& client) {
        char buffer[kMaxControlLine];
        // One recv per readiness, at most one line's worth; the accumulator keeps a partial line
        // between calls.
        const ssize_t n = ::recv(client.Fd.Get(), buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
        // End of file, or an error before a full line, closes the connection without a reply.
        if (n <= 0) {
            client.Fd.Reset();
            return;
        }
        switch (client.Line.Feed(std::string_view(buffer, static_cast<size_t>(n)))) {
            case TLineAccumulator::TStatus::NeedMore: return;
            case TLineAccumulator::TStatus::TooLong: Reply(client, FormatErrorReply("request too long")); return;
            case TLineAccumulator::TStatus::Complete: break;
        }
        const TRequestParse parse = ParseControlRequest(client.Line.Line());
        if (!parse.Request) Reply(client, FormatErrorReply(parse.Error));
        else Handle(client, *parse.Request);
    }

    void Handle(TClient& client, const TControlRequest& request) {
        // The state is read once, so the checks and the reply below agree with each other.
        const TServiceState state = thread_.State();
        switch (request.Verb) {
            case TControlVerb::Status:
                Reply(client, FormatOkReply(state));
                return;
            case TControlVerb::Continue:
                Reply(client, FormatErrorReply("the service does not support pause and continue"));
                return;
            case TControlVerb::Stop:
                // Stop is accepted only in Running and only when RequestStop returns true; the
                // reply then says StopPending, not whatever state is reached later.
                if (state != TServiceState::Running || !thread_.RequestStop())
                    Reply(client, FormatErrorReply(NotAcceptingText(state)));
                else
                    Reply(client, FormatOkReply(TServiceState::StopPending));
                return;
            case TControlVerb::Control:
                if (state != TServiceState::Running) {
                    Reply(client, FormatErrorReply(NotAcceptingText(state)));
                    return;
                }
                // No reply now: the answer comes through DeliverResults, or through ExpireClients
                // on timeout.
                client.Waiting = true;
                client.Deadline = TClock::now() + kControlTime;
                thread_.RequestControl(client.Id, request.Code);
                return;
        }
    }

    static std::string NotAcceptingText(TServiceState state) {
        return std::string("the service cannot accept control requests now (") + ServiceStateName(state) + ")";
    }

    void DeliverResults() {
        // A result whose client has timed out or gone matches no waiting client and is dropped.
        for (const auto& result : thread_.TakeResults()) {
            for (TClient& client : clients_)
                if (client.Waiting && client.Id == result.Id) Reply(client, result.Reply);
        }
    }

    void ExpireClients() {
        const auto now = TClock::now();
        for (TClient& client : clients_) {
            if (!client.Fd.Valid() || now < client.Deadline) continue;
            // Reply clears Waiting, so a result arriving after this timeout is dropped by
            // DeliverResults.
            Reply(client, FormatErrorReply(client.Waiting ? "the service did not answer in time" : "request timed out"));
        }
    }

    // Every reply ends the connection; closing the descriptor marks the client for removal at the
    // end of the loop pass.
    static void Reply(TClient& client, const std::string& reply) {
        SendWithin(client.Fd.Get(), reply, kReplySendMs);
        client.Fd.Reset();
        client.Waiting = false;
    }

    int listenFd_;
    TServiceThread& thread_;
    TSignalWatch& signals_;
    std::vector<TClient> clients_;
    uint64_t lastId_ = 0;
};

// Reports go to standard error only.
void ReportToEventLog(const TService& service, const std::string& text) {
    std::cerr << service.Name << ": " << text << std::endl;
}

}  // namespace

int RunServiceProcess(TService& service, const TScmDatabase& database) {
    try {
        database.EnsureExists();
        TSignalWatch signals;
        // The optional holds the lock until this function returns.
        const auto lock = TInstanceLock::TryAcquire(database.LockPath(service.Name));
        if (!lock) {
            ReportToEventLog(service, "the service is running already");
            return 1;
        }
        // From here on the lock tells that the process lives.
        RemoveStartMarker(database.MarkerPath(service.Name));
        TSocketFile socketFile;
        const std::string socketPath = database.SocketPath(service.Name);
        ::unlink(socketPath.c_str());   // left behind by a process that ended abruptly
        // The old socket path is cleared only after the lock is held, so a live instance's
        // endpoint is not removed.
        TUniqueFd listenFd = ListenUnixSocket(socketPath, kBacklog);
        socketFile.Path = socketPath;

        TServiceThread thread(service);
        thread.Start();
        TDispatcher(listenFd.Get(), thread, signals).Run();
        // The exit code comes from the service thread once the dispatcher loop ends.
        return thread.ExitCode();
    } catch (const std::exception& e) {
        // Any failure during setup or serving is reported on standard error and becomes exit code
        // 1.
        ReportToEventLog(service, e.what());
        return 1;
    }
}

}  // namespace tessor::platform
