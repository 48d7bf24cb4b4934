// TFTPServer: listeners, one thread per session, the live list, dispatch of a
// line and the passive-range settings.
#include "ftp/server.h"

#include <pthread.h>

#include <chrono>

#include "ftp/reply_texts.h"

namespace tessor::ftp {
namespace {

// Session threads mostly sleep in recv(); a small stack keeps an idle session
// cheap while leaving room for the hooks and transfers that run on it.
constexpr size_t kSessionStackSize = 512 * 1024;

}  // namespace

struct TFTPServer::Listener {
    TSocket Socket;
    int Port = 0;
    std::thread Thread;
};

struct TFTPServer::Session {
    TFTPServer* Server = nullptr;
    std::unique_ptr<TFTPServerContext> Context;
    std::list<std::unique_ptr<Session>>::iterator Self;
    pthread_t Thread{};
};

TFTPServer::TFTPServer() = default;

TFTPServer::~TFTPServer() {
    Deactivate();
}

void TFTPServer::Activate() {
    if (active_.load()) return;
    if (!tablesBuilt_) {
        BuildCommandTables();
        tablesBuilt_ = true;
    }
    std::vector<std::unique_ptr<Listener>> made;
    auto listen = [&](const std::string& ip, int port, TIPVersion version) {
        auto listener = std::make_unique<Listener>();
        listener->Socket = TSocket::Listen(ip, port, version, ListenQueue);
        listener->Port = listener->Socket.LocalPort();
        made.push_back(std::move(listener));
    };
    if (!BindAddress.empty()) {
        listen(BindAddress, DefaultPort,
               BindAddress.find(':') != std::string::npos ? TIPVersion::ipV6 : TIPVersion::ipV4);
    } else {
        listen("0.0.0.0", DefaultPort, TIPVersion::ipV4);
        if (HostHasIPv6()) {
            // With a port of the system's choice, IPv6 gets the IPv4 number when it is free.
            try {
                listen("::", DefaultPort != 0 ? DefaultPort : made[0]->Port, TIPVersion::ipV6);
            } catch (const TSocketError&) {
                if (DefaultPort != 0) throw;
                listen("::", 0, TIPVersion::ipV6);
            }
        }
    }
    active_.store(true);
    listeners_ = std::move(made);
    for (auto& listener : listeners_) {
        Listener* l = listener.get();
        l->Thread = std::thread([this, l] { AcceptLoop(*l); });
    }
}

void TFTPServer::Deactivate() {
    active_.store(false);
    for (auto& listener : listeners_) listener->Socket.Shutdown();
    for (auto& listener : listeners_)
        if (listener->Thread.joinable()) listener->Thread.join();
    listeners_.clear();
    {
        std::unique_lock<std::mutex> lock(sessionsLock_);
        for (auto& session : sessions_) session->Context->Connection().Close();
        sessionsChanged_.wait(lock, [this] { return sessions_.empty(); });
    }
    ReapFinished();
}

std::vector<int> TFTPServer::BoundPorts() const {
    std::vector<int> ports;
    for (const auto& listener : listeners_) ports.push_back(listener->Port);
    return ports;
}

void TFTPServer::ForEachSession(const std::function<void(TFTPServerContext&)>& visit) {
    std::lock_guard<std::mutex> lock(sessionsLock_);
    for (auto& session : sessions_) visit(*session->Context);
}

size_t TFTPServer::SessionCount() const {
    std::lock_guard<std::mutex> lock(sessionsLock_);
    return sessions_.size();
}

void TFTPServer::AcceptLoop(Listener& listener) {
    while (active_.load()) {
        TSocket client;
        try {
            client = listener.Socket.Accept(-1);   // Deactivate's shutdown wakes it
        } catch (const TSocketError&) {
            if (!active_.load()) break;
            // Out of descriptors or memory: give the system a moment.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        if (!active_.load()) break;
        if (client.Valid()) StartSession(std::move(client));
    }
}

void TFTPServer::StartSession(TSocket socket) {
    if (MaxConnections > 0 && SessionCount() >= static_cast<size_t>(MaxConnections)) {
        std::string reply = MaxConnectionReply.FormatWire();
        try {
            socket.SendAll(reply.data(), reply.size());
        } catch (const TSocketError&) {
        }
        return;   // the socket closes here; no session is made
    }
    auto session = std::make_unique<Session>();
    session->Server = this;
    try {
        session->Context = std::make_unique<TFTPServerContext>(*this, std::move(socket));
        session->Context->SessionCreated();
    } catch (const std::exception&) {
        return;
    }
    std::lock_guard<std::mutex> lock(sessionsLock_);
    Session* s = session.get();
    sessions_.push_back(std::move(session));
    s->Self = std::prev(sessions_.end());
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kSessionStackSize);
    int rc = pthread_create(&s->Thread, &attr, &TFTPServer::SessionThread, s);
    pthread_attr_destroy(&attr);
    if (rc != 0) sessions_.erase(s->Self);   // no thread: drop the connection
}

void* TFTPServer::SessionThread(void* arg) {
    auto* session = static_cast<Session*>(arg);
    session->Server->RunSession(*session);
    return nullptr;
}

void TFTPServer::RunSession(Session& session) {
    TFTPServerContext& context = *session.Context;
    TConnection& connection = context.Connection();
    try {
        if (Events.OnGreeting) {
            TReplyFTP greeting = Greeting;
            Events.OnGreeting(context, greeting);
            connection.Write(greeting.FormatWire());
            if (greeting.Code() == 421) connection.Close();
        } else {
            connection.Write(Greeting.FormatWire());
        }
        while (connection.Connected()) {
            TCommandLine line = connection.ReadLine(-1);
            if (line.TooLong)
                connection.Write(TReplyFTP(500, texts::kLineTooLong).FormatWire());
            else
                DispatchLine(context, line.Line);
        }
    } catch (...) {
        // Whatever escapes a step (the peer gone, a failure after the reply was
        // sent) ends this session only.
    }
    connection.Close();   // the disconnect step
    EndSession(session);
}

void TFTPServer::EndSession(Session& session) {
    std::unique_ptr<TFTPServerContext> context;
    std::vector<std::unique_ptr<Session>> earlier;
    {
        std::lock_guard<std::mutex> lock(sessionsLock_);
        std::unique_ptr<Session> self = std::move(*session.Self);
        sessions_.erase(session.Self);
        context = std::move(self->Context);
        // This thread joins the threads that ended before it; its own handle
        // waits for the next one to end, or for Deactivate.
        earlier.swap(finished_);
        finished_.push_back(std::move(self));
        sessionsChanged_.notify_all();
    }
    context.reset();   // frees the session with its connection and data channel
    for (auto& ended : earlier) pthread_join(ended->Thread, nullptr);
}

void TFTPServer::ReapFinished() {
    std::vector<std::unique_ptr<Session>> ended;
    {
        std::lock_guard<std::mutex> lock(sessionsLock_);
        ended.swap(finished_);
    }
    for (auto& session : ended) pthread_join(session->Thread, nullptr);
}

void TFTPServer::DispatchLine(TFTPServerContext& session, const std::string& line) {
    if (line.empty()) return;
    if (CommandHandlers.HandleCommand(session, line)) return;
    session.Connection().Write(UnknownCommandReply(line, ReplyUnknownCommand.Code()).FormatWire());
}

void TFTPServer::SetPASVBoundPortMin(int value) {
    if (value < 0) throw EFTPCannotBeNegative(texts::kCannotBeNegative);
    if (pasvMax_ != 0 && value >= pasvMax_) throw EFTPBoundPortMinLess(texts::kMinMustBeLess);
    pasvMin_ = value;
}

void TFTPServer::SetPASVBoundPortMax(int value) {
    if (value < 0) throw EFTPCannotBeNegative(texts::kCannotBeNegative);
    if (pasvMin_ != 0 && pasvMin_ >= value) throw EFTPBoundPortMaxGreater(texts::kMaxMustBeGreater);
    pasvMax_ = value;
}

}  // namespace tessor::ftp
