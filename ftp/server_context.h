// TFTPServerContext: the state of one client session, owned by the engine for
// the life of its control connection.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "ftp/connection.h"
#include "ftp/security_options.h"

namespace tessor::ftp {

class TFTPServer;
class TDataChannel;

enum class TFTPUserType { utNone, utAnonymousUser, utNormalUser };
enum class TFTPDataType { ftASCII, ftBinary };
enum class TFTPDataMode { dmStream, dmDeflate };
enum class TFTPDataStructure { dsFile, dsRecord, dsPage };

// MLSx fact bits; a session's MlstFacts is a set of them.
enum TMlstFact : uint16_t {
    mfType = 1, mfModify = 2, mfSize = 4, mfPerm = 8, mfUnique = 16, mfUnixMode = 32,
    mfUnixOwner = 64, mfUnixGroup = 128, mfCreate = 256, mfLastAccess = 512, mfWin32Ea = 1024,
};
using TMlstFacts = uint16_t;

class TFTPServerContext {
public:
    TFTPServerContext(TFTPServer& server, TSocket socket);
    ~TFTPServerContext();   // stops and releases an open data channel
    TFTPServerContext(const TFTPServerContext&) = delete;
    TFTPServerContext& operator=(const TFTPServerContext&) = delete;

    TFTPServer& Server() const { return server_; }
    TConnection& Connection() { return connection_; }
    const TConnection& Connection() const { return connection_; }

    // Session reset of REIN: login part, then the transfer settings.
    void ReInitialize();
    // Session-created step: takes the engine's security options, directory style
    // and MLSD facts (runs once, before the session's thread starts).
    void SessionCreated();

    // The user name is written by the session's thread (USER, REIN) and read by
    // the service's walk over the live list; both go through NameLock.
    void SetUserName(std::string name);
    std::string UserNameSnapshot() const;

    // Login part
    TFTPUserType UserType = TFTPUserType::utNone;
    bool Authenticated = false;
    std::string UserName;          // write through SetUserName
    std::string Password;
    std::string HomeDir;
    std::string CurrentDir = "/";
    std::string RenameFrom;
    int32_t AlloSize = 0;

    // Transfer part
    int64_t RestartPos = 0;       // 64-bit so that files past 2 GiB can be resumed
    std::unique_ptr<TDataChannel> DataChannel;
    TFTPDataType DataType = TFTPDataType::ftASCII;
    TFTPDataMode DataMode = TFTPDataMode::dmStream;
    TFTPDataStructure DataStructure = TFTPDataStructure::dsFile;
    int DataPort = 0;
    bool DataPortDenied = false;
    bool Passive = false;
    bool EpsvAll = false;
    TMlstFacts MlstFacts = mfType | mfModify | mfSize;
    int UMask = 22;
    bool MSDOSDirStyle = false;
    uint32_t FailedLogins = 0;
    TFTPSecurityOptions SecurityOptions;
    int ZLibLevel = 7, ZLibWindowBits = 15, ZLibMemLevel = 8, ZLibStrategy = 0;

    // True while RunDataTransfer moves data on DataChannel (ABOR/STAT look at it).
    bool TransferRunning = false;

    mutable std::mutex NameLock;   // guards UserName against the live-list walk

private:
    TFTPServer& server_;
    TConnection connection_;
};

}  // namespace tessor::ftp
