/*
 * Carries out the file hooks' disk operations for one user's home folder. Each method maps its
 * virtual path with MapToHomePath and gives up with the refusal's errno, a null stream or a thrown
 * TFileError when that path is refused; otherwise it calls the system directly. Delete and rename
 * run inside the registry's WhileNotDownloading and yield EBUSY when it reports a path in use.
 */
#include "service/home_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/unique_fd.h"

namespace tessor::service {
namespace {

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// rename that fails when `to` exists. Where the file system cannot do that in
// one call, a file is linked under the new name and unlinked under the old one.
int RenameNoReplace(const std::string& from, const std::string& to) {
    // renameat2 with RENAME_NOREPLACE refuses an existing target in one step. The fallback below
    // runs only when that call is unsupported, failing with EINVAL, ENOSYS or EOPNOTSUPP.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) return EEXIST;
    if (::lstat(from.c_str(), &st) != 0) return errno;
    // A folder cannot be hard-linked, so it goes through plain rename after the existence check
    // above.
    if (S_ISDIR(st.st_mode)) return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
    // link fails with EEXIST if the target appeared meanwhile, so a file is never replaced on this
    // path.
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    if (::unlink(from.c_str()) != 0) {
        int error = errno;
        ::unlink(to.c_str());
        return error;
    }
    return 0;
}

}  // namespace

THomeFiles::THomeFiles(std::string rootFolder, std::string homeDir,
                       std::shared_ptr<TOpenDownloads> downloads)
    : rootFolder_(std::move(rootFolder)), homeDir_(std::move(homeDir)), downloads_(std::move(downloads)) {}

TMappedPath THomeFiles::Map(const std::string& path) const {
    return MapToHomePath(rootFolder_, homeDir_, path);
}

int64_t THomeFiles::FileSize(const std::string& path, std::string& openError) const {
    TMappedPath mapped = Map(path);
    struct stat st {};
    if (mapped.Refused() || ::stat(mapped.DiskPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    const platform::TUniqueFd fd(::open(mapped.DiskPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.Valid()) {
        openError = FileErrorText("open", mapped.DiskPath, errno);
        return 0;
    }
    // fstat on the opened descriptor gives the size of the file actually opened; if fstat fails,
    // the size is reported as 0.
    return ::fstat(fd.Get(), &st) == 0 ? st.st_size : 0;
}

bool THomeFiles::FileExists(const std::string& path) const {
    TMappedPath mapped = Map(path);
    struct stat st {};
    return !mapped.Refused() && ::stat(mapped.DiskPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::unique_ptr<TDownloadStream> THomeFiles::OpenDownload(const std::string& path) const {
    TMappedPath mapped = Map(path);
    if (mapped.Refused()) return nullptr;
    return downloads_->OpenDownload(mapped.DiskPath);
}

std::unique_ptr<TStoreStream> THomeFiles::OpenUpload(const std::string& path, bool append) const {
    TMappedPath mapped = Map(path);
    // The error text names the virtual path, since a refused mapping has no disk path.
    if (mapped.Refused()) throw TFileError(FileErrorText("create", path, mapped.Error), mapped.Error);
    return std::make_unique<TStoreStream>(rootFolder_, mapped.DiskPath, append, downloads_);
}

int THomeFiles::DeleteFile(const std::string& path) const {
    TMappedPath mapped = Map(path);
    if (mapped.Refused()) return mapped.Error;
    int error = 0;
    bool free = downloads_->WhileNotDownloading({mapped.DiskPath}, [&] {
        if (::unlink(mapped.DiskPath.c_str()) != 0) error = errno;
    });
    return free ? error : EBUSY;
}

int THomeFiles::Rename(const std::string& from, const std::string& to) const {
    TMappedPath source = Map(from), target = Map(to);
    if (source.Refused()) return source.Error;
    if (target.Refused()) return target.Error;
    if (source.IsHomeFolder) return EACCES;   // the home folder itself stays where it is
    int error = 0;
    // Both paths are checked, so neither a file being downloaded nor a target being downloaded can
    // be renamed or replaced.
    bool free = downloads_->WhileNotDownloading({source.DiskPath, target.DiskPath}, [&] {
        error = RenameNoReplace(source.DiskPath, target.DiskPath);
    });
    return free ? error : EBUSY;
}

int THomeFiles::MakeDirectory(const std::string& path) const {
    TMappedPath mapped = Map(path);
    if (mapped.Refused()) return mapped.Error;
    const std::string& disk = mapped.DiskPath;
    // The parents are made from home/ downwards; home/ itself is never created.
    if (!IsFolder(disk.substr(0, mapped.HomeBaseLength))) return ENOENT;
    // The walk starts past the "/" after home/ and makes each prefix that ends before a "/" or at
    // the end. For ".../home/u/a/b" the steps are ".../home/u", ".../home/u/a" and
    // ".../home/u/a/b".
    for (size_t end = mapped.HomeBaseLength + 1; end <= disk.size(); ++end) {
        if (end < disk.size() && disk[end] != '/') continue;
        if (disk[end - 1] == '/') continue;   // the trailing "/" of the last step
        std::string step = disk.substr(0, end);
        if (::mkdir(step.c_str(), 0755) == 0) continue;
        int error = errno;
        if (error != EEXIST) return error;
        // An existing folder counts as done; an existing file in the way gives ENOTDIR.
        if (!IsFolder(step)) return ENOTDIR;
    }
    return 0;
}

int THomeFiles::RemoveDirectory(const std::string& path) const {
    TMappedPath mapped = Map(path);
    if (mapped.Refused()) return mapped.Error;
    if (mapped.IsHomeFolder) return EACCES;   // a user cannot remove their own home folder
    // rmdir fails with ENOTEMPTY or EEXIST for a folder that still holds entries; open downloads
    // are not consulted here.
    return ::rmdir(mapped.DiskPath.c_str()) == 0 ? 0 : errno;
}

}  // namespace tessor::service
