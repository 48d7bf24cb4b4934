// The disk work of the file hooks, inside one user's home folder. Every
// argument is a virtual path, mapped through MapToHomePath first; a refused
// path fails the way the disk would. Nothing here writes the event log.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "service/home_path.h"
#include "service/open_downloads.h"
#include "service/store_stream.h"

namespace tessor::service {

class THomeFiles {
public:
    THomeFiles(std::string rootFolder, std::string homeDir, std::shared_ptr<TOpenDownloads> downloads);

    TMappedPath Map(const std::string& path) const;

    // Size of the regular file at path (64-bit), -1 when there is none. A file
    // that is there but cannot be opened counts 0, with the reason in openError.
    int64_t FileSize(const std::string& path, std::string& openError) const;
    bool FileExists(const std::string& path) const;

    // A registered read-only stream, or null when no regular file is there.
    // Throws TFileError when the open fails.
    std::unique_ptr<TDownloadStream> OpenDownload(const std::string& path) const;
    // A new upload stream onto the target (see TStoreStream); throws TFileError.
    std::unique_ptr<TStoreStream> OpenUpload(const std::string& path, bool append) const;

    // Each returns 0 on success, otherwise an errno code. A file that is being
    // downloaded cannot be deleted, renamed or renamed over (EBUSY).
    int DeleteFile(const std::string& path) const;
    int Rename(const std::string& from, const std::string& to) const;   // never replaces
    int MakeDirectory(const std::string& path) const;    // with parents; existing = success
    int RemoveDirectory(const std::string& path) const;  // only an empty folder

private:
    std::string rootFolder_, homeDir_;
    std::shared_ptr<TOpenDownloads> downloads_;
};

}  // namespace tessor::service
