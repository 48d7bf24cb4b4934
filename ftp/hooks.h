// Event types of the engine. Every hook gets the session first; results come
// back through the reference arguments. An unassigned hook means the default path.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ftp/date_time.h"
#include "ftp/socket.h"
#include "ftp/stream.h"

namespace tessor::ftp {

// These types are only declared because every hook below takes them by reference.
class TFTPServerContext;
class TFTPListOutput;
class TReplyFTP;
using Ctx = TFTPServerContext;
using Str = const std::string&;

using TOnUserLoginEvent = std::function<void(Ctx& ASender, Str AUsername, Str APassword, bool& AAuthenticated)>;
using TOnBannerEvent = std::function<void(Ctx& ASender, TReplyFTP& AGreeting)>;
using TOnSessionEvent = std::function<void(Ctx& ASender)>;
using TOnPASVEvent = std::function<void(Ctx& ASender, std::string& VIP, uint16_t& VPort, TIPVersion AIPVer)>;
using TOnDirectoryEvent = std::function<void(Ctx& ASender, std::string& VDirectory)>;
using TOnFileEvent = std::function<void(Ctx& ASender, Str APathName)>;
using TOnRenameFileEvent = std::function<void(Ctx& ASender, Str ARenameFromFile, Str ARenameToFile)>;
using TOnGetFileSizeEvent = std::function<void(Ctx& ASender, Str AFilename, int64_t& VFileSize)>;
using TOnRetrieveFileEvent = std::function<void(Ctx& ASender, Str AFileName, std::unique_ptr<TStream>& VStream)>;
using TOnStoreFileEvent = std::function<void(Ctx& ASender, Str AFileName, bool AAppend, std::unique_ptr<TStream>& VStream)>;
using TOnFileExistCheckEvent = std::function<void(Ctx& ASender, Str APathName, bool& VExist)>;
using TOnListDirectoryEvent = std::function<void(Ctx& ASender, Str APath, TFTPListOutput& ADirectoryListing, Str ACmd, Str ASwitches)>;
using TOnCustomListDirectoryEvent = std::function<void(Ctx& ASender, Str APath, std::vector<std::string>& ADirectoryListing, Str ACmd, Str ASwitches)>;
using TOnMLSTEvent = std::function<void(Ctx& ASender, Str APath, TFTPListOutput& ADirectoryListing)>;
using TOnCustomPathProcessEvent = std::function<void(Ctx& ASender, std::string& VPath)>;
using TOnGetFileDateEvent = std::function<void(Ctx& ASender, Str AFilename, TDateTime& VFileDate)>;
using TOnSetFileTimeEvent = std::function<void(Ctx& ASender, Str AFileName, TDateTime& AFileTime)>;
using TOnStatEvent = std::function<void(Ctx& ASender, std::vector<std::string>& AStatusInfo)>;
using TOnClientIDEvent = std::function<void(Ctx& ASender, Str AID)>;
using TOnSiteCHGRPEvent = std::function<void(Ctx& ASender, std::string& AGroup, Str AFileName, bool& VAUth)>;
using TOnSiteCHOWNEvent = std::function<void(Ctx& ASender, std::string& AOwner, std::string& AGroup, Str AFileName, bool& VAUth)>;
using TOnSiteCHMODEvent = std::function<void(Ctx& ASender, int& APermissions, Str AFileName, bool& VAUth)>;
using TOnSiteUMASKEvent = std::function<void(Ctx& ASender, int& VUMASK, bool& VAUth)>;
using TOnSetATTRIBEvent = std::function<void(Ctx& ASender, uint32_t& VAttr, Str AFileName, bool& VAUth)>;
using TOnSiteUTIMEEvent = std::function<void(Ctx& ASender, Str AFileName, TDateTime& VLastAccessTime, TDateTime& VLastModTime, TDateTime& VCreateDate, bool& VAUth)>;
using TOnCheckSumFileEvent = std::function<void(Ctx& ASender, Str AFileName, std::unique_ptr<TStream>& VStream)>;
using TOnCacheChecksumEvent = std::function<void(Ctx& ASender, Str AFileName, std::string& VCheckSum)>;
using TOnVerifyChecksumEvent = std::function<void(Ctx& ASender, Str AFileName, Str ACheckSum)>;
using TOnCombineFilesEvent = std::function<void(Ctx& ASender, Str ATargetFileName, const std::vector<std::string>& AParts)>;

// All hooks of one engine, assigned by the host before activation.
struct TFTPServerEvents {
    TOnUserLoginEvent OnUserLogin;
    TOnBannerEvent OnLoginSuccessBanner, OnQuitBanner, OnLoginFailureBanner, OnGreeting;
    TOnSessionEvent OnAfterUserLogin;
    TOnPASVEvent OnPASVBeforeBind, OnPASVReply;
    // StartListener closes any earlier listener and then calls the first hook before binding. The
    // second hook fires only after a bind succeeds; a failed bind throws TFTPError first, so it is
    // skipped.
    TOnSessionEvent OnDataPortBeforeBind, OnDataPortAfterBind;
    // When one of these hooks is unassigned, HELP stars its commands: CWD, XCWD, CDUP and XCUP;
    // MKD and XMKD; RMD and XRMD. OnDeleteFile, OnRenameFile, OnRetrieveFile and OnStoreFile do
    // the same for DELE, RNFR/RNTO, RETR and STOR/STOU/APPE.
    TOnDirectoryEvent OnChangeDirectory, OnMakeDirectory, OnRemoveDirectory;
    TOnFileEvent OnDeleteFile;
    TOnRenameFileEvent OnRenameFile;
    // SIZE appears in FEAT only while this hook is assigned.
    TOnGetFileSizeEvent OnGetFileSize;
    TOnRetrieveFileEvent OnRetrieveFile;
    TOnStoreFileEvent OnStoreFile;
    TOnFileExistCheckEvent OnFileExistCheck;
    // This one hook decides whether FEAT lists LIST, MLSD, the MLST fact line and STAT.
    TOnListDirectoryEvent OnListDirectory;
    TOnCustomListDirectoryEvent OnCustomListDirectory;
    TOnMLSTEvent OnMLST;
    TOnCustomPathProcessEvent OnCustomPathProcess;
    // MDTM appears in FEAT with this hook alone. Its set form "MDTM YYYYMMDDHHMMSS filename" also
    // needs OnSetModifiedTime.
    TOnGetFileDateEvent OnGetFileDate;
    // OnSetModifiedTime brings MFMT, the Modify fact of MFF and SITE UTIME. OnSetCreationTime
    // brings MFCT and the Create fact of MFF.
    TOnSetFileTimeEvent OnSetModifiedTime, OnSetCreationTime;
    TOnStatEvent OnStat;
    // CLNT appears in FEAT only while this hook is assigned.
    TOnClientIDEvent OnClientID;
    // Each SITE hook from here through OnSiteUTIME adds its name to FEAT's SITE line when
    // assigned. All except UMASK also add a fact to MFF. SITE HELP lists only ATTRIB, CHMOD and
    // UMASK among them.
    TOnSiteCHGRPEvent OnSiteCHGRP;
    TOnSiteCHOWNEvent OnSiteCHOWN;
    TOnSiteCHMODEvent OnSiteCHMOD;
    TOnSiteUMASKEvent OnSiteUMASK;
    TOnSetATTRIBEvent OnSetATTRIB;
    TOnSiteUTIMEEvent OnSiteUTIME;
    // One hook announces both XCRC and XMD5 in FEAT.
    TOnCheckSumFileEvent OnCRCFile;
    TOnCacheChecksumEvent OnMD5Cache;
    TOnVerifyChecksumEvent OnMD5Verify;
    // COMB appears in FEAT only while this hook is assigned.
    TOnCombineFilesEvent OnCombineFiles;
};

}  // namespace tessor::ftp
