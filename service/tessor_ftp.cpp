#include "service/tessor_ftp.h"

#include <sys/stat.h>

#include <stdexcept>
#include <utility>

#include "common/ini_file.h"
#include "common/install_paths.h"
#include "ftp/reply_texts.h"
#include "service/event_log.h"
#include "service/file_hooks.h"
#include "service/listing_hook.h"
#include "service/log_messages.h"
#include "service/login_hooks.h"

namespace tessor::service {
namespace {

// A file (not a folder) exists at the path.
bool FileExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

// The text codes 136 and 137 work with: user name, one space, client address;
// kept to one line so that every entry of message.txt names its connection.
std::string ConnectionLine(const ftp::TFTPServerContext& session) {
    return OneLine(session.UserNameSnapshot() + " " + session.Connection().PeerIP());
}

}  // namespace

TTessorFTP::TTessorFTP()
    : platform::TService("TessorFTP", "TESSOR FTP Daemon"),
      ftps_(std::make_unique<ftp::TFTPServer>()),
      accounts_(std::make_shared<const TAccountSnapshot>()) {
    ftp::TFTPServer& s = *ftps_;
    s.BindAddress.clear();
    s.Greeting.SetCode(220);
    s.Greeting.Text() = {"", "", ftp::texts::kServiceReady, "", ""};
    s.ExceptionReply.SetReply(500, ftp::texts::kUnknownInternalError);
    s.MaxConnectionReply.SetReply(300, ftp::texts::kTooManyConnections);
    s.ReplyUnknownCommand.SetCode(500);
    s.ReplyUnknownSITCommand.SetReply(500, ftp::texts::kInvalidSiteCommand);
    s.AnonymousAccounts = {"anonymous", "ftp", "guest"};
    s.AllowAnonymousLogin = false;
    s.AnonymousPassStrictCheck = false;
    s.MLSDFacts = 0;
    AssignHooks();
}

TTessorFTP::~TTessorFTP() {
    // The hooks use this module: end every session before any member goes.
    ftps_->Deactivate();
}

void TTessorFTP::AssignHooks() {
    AssignLoginHooks(*this);
    AssignFileHooks(*this);
    AssignListingHook(*this);
}

std::shared_ptr<const TAccountSnapshot> TTessorFTP::Accounts() const {
    std::lock_guard<std::mutex> guard(accountsLock_);
    return accounts_;
}

void TTessorFTP::PublishAccounts(TAccountSnapshot accounts) {
    auto fresh = std::make_shared<const TAccountSnapshot>(std::move(accounts));
    std::lock_guard<std::mutex> guard(accountsLock_);
    accounts_.swap(fresh);
    // The old set dies here or with the last login still reading it.
}

void TTessorFTP::ServiceStart(bool& Started) {
    Started = false;
    rootFolder_ = ProgramFolder();
    SetLogPath(TInstallPaths(rootFolder_).Etc("log.txt"));
    // A refused passive port range escapes from here on purpose: the framework
    // reports its text and the start fails.
    if (!LoadConfiguration()) {
        WriteLog(msg::kConfigLoadFailed);
        return;
    }
    ftps_->DefaultPort = ListenPort;
    try {
        ftps_->Activate();
    } catch (...) {
        WriteLog(msg::kPortBusy);
        WriteExceptionLog();
        ftps_->BindAddress.clear();
        return;
    }
    WriteLog(msg::kServiceStarted);
    Started = true;
}

bool TTessorFTP::LoadConfiguration() {
    const TInstallPaths paths(rootFolder_);
    bool success = true;

    // Network settings: only at start, never at a reload of a running engine.
    const std::string bounds = paths.Etc("bounds.ini");
    if (!ftps_->Active() && FileExists(bounds)) {
        const TIniFile ini = TIniFile::Load(bounds);
        ftps_->SetPASVBoundPortMin(ini.ReadInteger("MAIN", "min", 0));
        ftps_->SetPASVBoundPortMax(ini.ReadInteger("MAIN", "max", 0));
        PasvReplyAddress = ini.ReadString("MAIN", "ip", "127.0.0.1");
        const int port = ini.ReadInteger("MAIN", "port", 21);
        if (port < 1 || port > 65535) {
            throw std::runtime_error("bounds.ini: port must be a number from 1 to 65535, not \"" +
                                     ini.ReadString("MAIN", "port", "") + "\"");
        }
        ListenPort = port;
        InternalPrefixes.reset();
        const std::string internal = paths.Etc("internal.ini");
        if (FileExists(internal)) InternalPrefixes = LoadLineList(internal);
    }

    // Each account file by itself: one that fails stays empty, the next is still read.
    TAccountSnapshot fresh;
    const auto load = [&](const char* name, TLineList& into) {
        try {
            into = LoadLineList(paths.Etc(name));
        } catch (...) {
            WriteExceptionLog();
            into.clear();
            success = false;
        }
    };
    load("users.ini", fresh.Users);
    load("folders.ini", fresh.Folders);
    load("pas.ini", fresh.Passwords);
    PublishAccounts(std::move(fresh));
    return success;
}

void TTessorFTP::ServiceStop(bool& Stopped) {
    Stopped = false;
    ftps_->Deactivate();
    ftps_->BindAddress.clear();
    WriteLog(msg::kServiceStopped);
    Stopped = true;
}

void TTessorFTP::ServiceShutdown() {
    ftps_->Deactivate();
    ftps_->BindAddress.clear();
}

bool TTessorFTP::DoCustomControl(uint32_t code) {
    switch (code) {
        case 135:
            WriteLog(msg::kReloadReceived);
            LoadConfiguration();
            break;
        case 136:
            ExportConnections();
            break;
        case 137:
            KickConnection();
            break;
        default:
            WriteLog(msg::kUnknownControl + std::to_string(code));
            break;
    }
    return true;
}

void TTessorFTP::ExportConnections() {
    TLineList lines;
    try {
        ftps_->ForEachSession([&lines](ftp::TFTPServerContext& session) {
            lines.push_back(ConnectionLine(session));
        });
    } catch (...) {
        WriteExceptionLog();   // the lines gathered so far still go to the file
    }
    SaveLineList(TInstallPaths(rootFolder_).Etc("message.txt"), lines);
}

void TTessorFTP::KickConnection() {
    // An unreadable file fails the request through the framework.
    const TLineList request = LoadLineList(TInstallPaths(rootFolder_).Etc("message.txt"));
    if (request.empty()) return;
    const std::string& wanted = request.front();
    try {
        ftps_->ForEachSession([&wanted](ftp::TFTPServerContext& session) {
            if (ConnectionLine(session) != wanted) return;
            session.Connection().Close();   // the engine then ends the session
            WriteLog(msg::kKick + wanted);
        });
    } catch (...) {
        WriteExceptionLog();
    }
}

}  // namespace tessor::service
