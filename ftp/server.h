// TFTPServer: the FTP engine's one public face. Settings and hooks are set by
// the host before activation; Activate listens, Deactivate ends every session.
#pragma once
#include <atomic>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ftp/command.h"
#include "ftp/hooks.h"
#include "ftp/reply.h"
#include "ftp/security_options.h"
#include "ftp/server_context.h"

namespace tessor::ftp {

enum class TFTPDirFormat { ftpdfDOS, ftpdfUnix, ftpdfEPLF, ftpdfCustom, ftpdfOSDependent };
enum class TFTPPathProcessing { ftppDOS, ftppUnix, ftpOSDependent, ftppCustom };
enum TMLSDAttr : uint16_t {
    mlsdUniqueID = 1, mlsdPerms = 2, mlsdUnixModes = 4, mlsdUnixOwner = 8, mlsdUnixGroup = 16,
    mlsdFileCreationTime = 32, mlsdFileLastAccessTime = 64, mlsdWin32Attributes = 128,
};

// Error kinds of the passive-range setters; what() is the text the host reports.
struct EFTPCannotBeNegative : TFTPError { using TFTPError::TFTPError; };
struct EFTPBoundPortMinLess : TFTPError { using TFTPError::TFTPError; };
struct EFTPBoundPortMaxGreater : TFTPError { using TFTPError::TFTPError; };

class TFTPServer {
public:
    TFTPServer();
    ~TFTPServer();   // deactivates
    TFTPServer(const TFTPServer&) = delete;
    TFTPServer& operator=(const TFTPServer&) = delete;

    // Settings (set before activation)
    int DefaultPort = 21;
    std::string BindAddress;                // empty: every IPv4 and IPv6 address
    int ListenQueue = 15;
    int MaxConnections = 0;
    TReplyFTP Greeting{220, ""};
    TReplyFTP ExceptionReply{500, "Unknown Internal Error"};
    TReplyFTP ReplyUnknownCommand{500, ""};
    TReplyFTP ReplyUnknownSITCommand{500, "Invalid SITE command."};
    TReplyFTP MaxConnectionReply{300, "Too many connections. Try again later."};
    std::vector<std::string> AnonymousAccounts{"anonymous", "ftp", "guest"};
    bool AllowAnonymousLogin = false;
    bool AnonymousPassStrictCheck = true;
    TFTPSecurityOptions FTPSecurityOptions;
    TFTPDirFormat DirFormat = TFTPDirFormat::ftpdfUnix;
    TFTPPathProcessing PathProcessing = TFTPPathProcessing::ftpOSDependent;
    uint16_t MLSDFacts = 0;                 // set of TMLSDAttr
    std::string CustomSystID;
    std::string EndOfHelpLine;
    int PassiveAcceptTimeoutMs = 60000;     // passive wait: a time-out counts as no connection

    int PASVBoundPortMin() const { return pasvMin_; }
    int PASVBoundPortMax() const { return pasvMax_; }
    void SetPASVBoundPortMin(int value);    // throws EFTPCannotBeNegative / EFTPBoundPortMinLess
    void SetPASVBoundPortMax(int value);    // throws EFTPCannotBeNegative / EFTPBoundPortMaxGreater

    TFTPServerEvents Events;

    // Command tables, built at the first activation.
    TCommandHandlers CommandHandlers, SITECommands, OPTSCommands, TransferCommands;

    // Starts listening; throws TSocketError when no listener could be bound.
    void Activate();
    // Stops listening, closes every session and joins every thread.
    void Deactivate();
    bool Active() const { return active_.load(); }
    // Ports actually bound (useful with DefaultPort 0 in tests).
    std::vector<int> BoundPorts() const;

    // Live-session walker: `visit` runs under the live-list lock for every session in order.
    void ForEachSession(const std::function<void(TFTPServerContext&)>& visit);
    size_t SessionCount() const;

    // One command line of a session (the execute step's dispatch).
    void DispatchLine(TFTPServerContext& session, const std::string& line);

private:
    struct Listener;
    struct Session;
    void BuildCommandTables();
    void AcceptLoop(Listener& listener);
    void StartSession(TSocket socket);
    static void* SessionThread(void* session);
    void RunSession(Session& session);
    void EndSession(Session& session);
    void ReapFinished();

    std::atomic<bool> active_{false};
    bool tablesBuilt_ = false;
    int pasvMin_ = 0, pasvMax_ = 0;
    std::vector<std::unique_ptr<Listener>> listeners_;
    mutable std::mutex sessionsLock_;       // guards sessions_ (the live list) and finished_
    std::condition_variable sessionsChanged_;   // signalled when a session leaves the list
    std::list<std::unique_ptr<Session>> sessions_;
    std::vector<std::unique_ptr<Session>> finished_;   // ended sessions whose thread awaits its join
};

}  // namespace tessor::ftp
