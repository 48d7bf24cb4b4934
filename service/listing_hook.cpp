/*
 * Answers the engine's directory listing event from the user's home folder. AssignListingHook
 * installs a lambda that captures the module by reference and calls ListDirectory. ListDirectory
 * forces Unix-style lines, logs the request, maps the path with MapToHomePath and fills the
 * listing through ListFolderInto. A refused or unreadable folder adds no entries rather than
 * raising an error.
 */
#include "service/listing_hook.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <memory>

#include "ftp/list_output.h"
#include "ftp/list_time.h"
#include "ftp/server.h"
#include "service/event_log.h"
#include "service/home_path.h"
#include "service/log_messages.h"
#include "service/tessor_ftp.h"

namespace tessor::service {
namespace {

using ftp::TDirItemType;
using ftp::TFTPListOutput;
using ftp::TFTPServerContext;

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using TDirHandle = std::unique_ptr<DIR, DirCloser>;

bool IsDotName(const char* name) { return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')); }

// The last-write time as local date and time, in the two-second steps of the
// DOS date-time format (odd seconds round down).
ftp::TDateTime LocalMTime(time_t mtime) {
    std::tm tm{};
    // A failed conversion gives 0, the same value used for entries whose stat failed.
    if (::localtime_r(&mtime, &tm) == nullptr) return 0;
    ftp::listing::TDateParts parts;
    parts.Year = tm.tm_year + 1900;
    parts.Month = tm.tm_mon + 1;
    parts.Day = tm.tm_mday;
    parts.Hour = tm.tm_hour;
    parts.Minute = tm.tm_min;
    // A leap second of 60 is clamped to 59, and then the low bit is cleared: 37 becomes 36 and 59
    // becomes 58.
    parts.Second = (tm.tm_sec > 59 ? 59 : tm.tm_sec) & ~1;
    return ftp::listing::EncodeDateTime(parts);
}

void ListDirectory(TTessorFTP& module, TFTPServerContext& session, const std::string& path,
                   TFTPListOutput& listing) {
    // Every listing of this product is in the Unix style, whatever the engine chose.
    listing.LineStyle = ftp::TListLineStyle::llsUnix;
    WriteLog(std::string(msg::kUser) + session.UserNameSnapshot() + msg::kHandle +
             std::to_string(session.Connection().Handle()) + msg::kListRequested + path);
    try {
        const TMappedPath mapped = MapToHomePath(module.RootFolder(), session.HomeDir, path);
        if (!mapped.Refused()) ListFolderInto(mapped.DiskPath, listing);
    } catch (...) {
        WriteExceptionLog();
    }
}

}  // namespace

void ListFolderInto(const std::string& diskPath, TFTPListOutput& listing) {
    // O_DIRECTORY makes a path that is not a folder fail here, so listing a file adds nothing.
    const int fd = ::open(diskPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    TDirHandle dir(::fdopendir(fd));
    if (!dir) {
        ::close(fd);
        return;
    }
    const int dirFd = ::dirfd(dir.get());
    while (const dirent* item = ::readdir(dir.get())) {
        const char* name = item->d_name;
        const bool dotName = IsDotName(name);
        if (name[0] == '.' && !dotName) continue;   // hidden
        struct stat st {};
        // fstatat follows symbolic links, so a link to a file or folder is listed as that kind.
        const bool known = ::fstatat(dirFd, name, &st, 0) == 0;
        // "." and ".." are always listed as folders, even when stat fails. Other entries that
        // cannot be stat'ed, or that are neither regular files nor folders, are skipped.
        if (!dotName && (!known || (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)))) continue;   // "system"
        const bool folder = dotName || S_ISDIR(st.st_mode);
        ftp::TFTPListOutputItem& entry = listing.Add();
        entry.EntryName = name;
        entry.EntryKind = folder ? TDirItemType::ditDirectory : TDirItemType::ditFile;
        entry.EntrySize = folder ? 0 : static_cast<int64_t>(st.st_size);
        // Folders report size 0, and an entry whose stat failed gets modification time 0.
        entry.MTimeLocal = known ? LocalMTime(st.st_mtim.tv_sec) : 0;
    }
}

void AssignListingHook(TTessorFTP& module) {
    // The module is captured by reference and must outlive the engine's event.
    module.FTPS().Events.OnListDirectory = [&module](TFTPServerContext& session, const std::string& path,
                                                     TFTPListOutput& listing, const std::string&,
                                                     const std::string&) {
        ListDirectory(module, session, path, listing);
    };
}

}  // namespace tessor::service
