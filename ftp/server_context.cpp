// TFTPServerContext: construction, the settings taken from the engine when the
// session is created, and the REIN reset.
#include "ftp/server_context.h"

#include "ftp/data_channel.h"
#include "ftp/server.h"

namespace tessor::ftp {
namespace {

// MLSD facts the engine enables and the session facts they stand for.
constexpr std::pair<uint16_t, TMlstFact> kOptionalFacts[] = {
    {mlsdUniqueID, mfUnique},           {mlsdPerms, mfPerm},
    {mlsdUnixModes, mfUnixMode},        {mlsdUnixOwner, mfUnixOwner},
    {mlsdUnixGroup, mfUnixGroup},       {mlsdFileCreationTime, mfCreate},
    {mlsdFileLastAccessTime, mfLastAccess}, {mlsdWin32Attributes, mfWin32Ea},
};

}  // namespace

TFTPServerContext::TFTPServerContext(TFTPServer& server, TSocket socket)
    : server_(server), connection_(std::move(socket)) {
    ReInitialize();
}

TFTPServerContext::~TFTPServerContext() {
    // The channel goes first, while the connection it belongs to still exists;
    // releasing it releases its stream too (an unfinished upload is discarded).
    if (DataChannel) {
        DataChannel->Stop();
        DataChannel.reset();
    }
}

void TFTPServerContext::SessionCreated() {
    DataPort = 0;
    FailedLogins = 0;
    DataPortDenied = false;
    // The session's own copy: later changes on the engine do not reach it.
    SecurityOptions = server_.FTPSecurityOptions;
    MSDOSDirStyle = server_.DirFormat == TFTPDirFormat::ftpdfDOS || server_.DirFormat == TFTPDirFormat::ftpdfOSDependent;
    for (const auto& [attr, fact] : kOptionalFacts)
        if (server_.MLSDFacts & attr) MlstFacts = static_cast<TMlstFacts>(MlstFacts | fact);
}

void TFTPServerContext::ReInitialize() {
    // Login part
    UserType = TFTPUserType::utNone;
    Authenticated = false;
    SetUserName({});
    Password.clear();
    HomeDir.clear();
    RenameFrom.clear();
    CurrentDir.assign(1, '/');
    AlloSize = 0;
    // Transfer part
    DataType = TFTPDataType::ftASCII;
    DataPort = 0;
    DataStructure = TFTPDataStructure::dsFile;
    Passive = false;
    EpsvAll = false;
}

void TFTPServerContext::SetUserName(std::string name) {
    std::lock_guard<std::mutex> lock(NameLock);
    UserName = std::move(name);
}

std::string TFTPServerContext::UserNameSnapshot() const {
    std::lock_guard<std::mutex> lock(NameLock);
    return UserName;
}

}  // namespace tessor::ftp
