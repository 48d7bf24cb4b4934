// The sharing rule kept inside the service: while a file is being downloaded,
// deleting, renaming or replacing it through FTP fails. Files are known by
// device and inode, so every path that names the file is covered.
#pragma once
#include <sys/types.h>

#include <compare>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "service/file_stream.h"

namespace tessor::service {

struct TFileId {
    dev_t Device = 0;
    ino_t Inode = 0;
    auto operator<=>(const TFileId&) const = default;
};

// The file a path names (symbolic links followed), or none when there is none.
std::optional<TFileId> FileIdOf(const std::string& path);

class TDownloadStream;

class TOpenDownloads : public std::enable_shared_from_this<TOpenDownloads> {
public:
    // Holds one registration; releasing it (destruction) ends it.
    class TLease {
    public:
        TLease(std::shared_ptr<TOpenDownloads> owner, TFileId id);
        ~TLease();
        TLease(TLease&& other) noexcept;
        TLease(const TLease&) = delete;
        TLease& operator=(const TLease&) = delete;
        TLease& operator=(TLease&&) = delete;

    private:
        std::shared_ptr<TOpenDownloads> owner_;
        TFileId id_;
    };

    static std::shared_ptr<TOpenDownloads> Create();

    // Opens the regular file at path read-only and registers it, both under the
    // lock so no delete or replace can slip in between. Null when no regular
    // file is there; throws TFileError when the open fails.
    std::unique_ptr<TDownloadStream> OpenDownload(const std::string& path);

    // Runs op with the registry locked, unless one of the paths names a file
    // that is being downloaded; returns false (op not run) in that case. The
    // lock keeps a download from starting between the check and op.
    bool WhileNotDownloading(std::initializer_list<std::string> paths, const std::function<void()>& op);

private:
    struct TToken {};   // only Create makes registries (always owned by a shared_ptr)

public:
    explicit TOpenDownloads(TToken) {}

private:
    void Release(TFileId id);

    std::mutex lock_;               // guards open_
    std::map<TFileId, int> open_;   // number of open download streams per file
};

// A read-only stream of a download; registered as open for its lifetime.
class TDownloadStream final : public TFileStream {
public:
    TDownloadStream(int fd, TOpenDownloads::TLease lease)
        : TFileStream(fd), lease_(std::move(lease)) {}

private:
    TOpenDownloads::TLease lease_;
};

}  // namespace tessor::service
