// TTessorFTP: the service module. Owns the FTP engine, loads the accounts and
// network settings, starts and stops the engine, answers the control codes.
#pragma once
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "common/line_list.h"
#include "ftp/server.h"
#include "platform/service_framework.h"

namespace tessor::service {

// One immutable set of the three account lists; a reload swaps in a new one.
struct TAccountSnapshot {
    TLineList Users, Folders, Passwords;
};

class TTessorFTP : public platform::TService {
public:
    TTessorFTP();
    ~TTessorFTP() override;

    void ServiceStart(bool& Started) override;
    void ServiceStop(bool& Stopped) override;
    void ServiceShutdown() override;
    bool DoCustomControl(uint32_t code) override;

    bool LoadConfiguration();
    void ExportConnections();   // code 136
    void KickConnection();      // code 137

    ftp::TFTPServer& FTPS() { return *ftps_; }
    // Folder of the service program with a trailing "/"; set at start.
    const std::string& RootFolder() const { return rootFolder_; }
    void SetRootFolder(std::string folder) { rootFolder_ = std::move(folder); }
    // The account lists in force (never null after the first load).
    std::shared_ptr<const TAccountSnapshot> Accounts() const;
    // Makes `accounts` the set in force, all three lists at once.
    void PublishAccounts(TAccountSnapshot accounts);

    // Passive-address settings read at start.
    std::optional<TLineList> InternalPrefixes;
    std::string PasvReplyAddress;
    // The listening port: "port" of bounds.ini, 21 without it; read at start.
    int ListenPort = 21;

private:
    void AssignHooks();

    std::unique_ptr<ftp::TFTPServer> ftps_;
    std::string rootFolder_;
    mutable std::mutex accountsLock_;   // guards the accounts_ pointer swap
    std::shared_ptr<const TAccountSnapshot> accounts_;
};

}  // namespace tessor::service
