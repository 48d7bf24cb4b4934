/*
 * Counts the download streams open on each file, keyed by device and inode, so that file
 * operations can refuse a file in use. OpenDownload opens and counts a file under the mutex and
 * puts a lease in the returned stream; destroying the stream releases the count.
 * WhileNotDownloading checks its paths and runs its operation under the same mutex.
 */
#include "service/open_downloads.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/unique_fd.h"

namespace tessor::service {
std::optional<TFileId> FileIdOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return TFileId{st.st_dev, st.st_ino};
}

TOpenDownloads::TLease::TLease(std::shared_ptr<TOpenDownloads> owner, TFileId id)
    : owner_(std::move(owner)), id_(id) {}

// The moved-from lease keeps an empty owner, so its destructor releases nothing and the count
// drops only once.
TOpenDownloads::TLease::TLease(TLease&& other) noexcept
    : owner_(std::move(other.owner_)), id_(other.id_) {}

TOpenDownloads::TLease::~TLease() {
    if (owner_) owner_->Release(id_);
}

std::shared_ptr<TOpenDownloads> TOpenDownloads::Create() {
    // TToken is private, so only this factory builds registries, and shared_from_this in
    // OpenDownload always finds an owner.
    return std::make_shared<TOpenDownloads>(TToken{});
}

std::unique_ptr<TDownloadStream> TOpenDownloads::OpenDownload(const std::string& path) {
    platform::TUniqueFd file;   // owns the descriptor until the download stream takes it
    TFileId id;
    {
        std::lock_guard<std::mutex> guard(lock_);
        struct stat st {};
        // Only regular files are downloads: a FIFO or a device would block or never end.
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
        file.Reset(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!file.Valid()) {
            int error = errno;
            throw TFileError(FileErrorText("open", path, error), error);
        }
        const int fd = file.Get();
        // This check runs again on the opened descriptor because the path may now name a different
        // file than the one stat saw.
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
        // Reads of a regular file never block; the flag only guarded the open.
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        id = TFileId{st.st_dev, st.st_ino};
        ++open_[id];
    }
    TLease lease(shared_from_this(), id);
    return std::make_unique<TDownloadStream>(file.Release(), std::move(lease));
}

void TOpenDownloads::Release(TFileId id) {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = open_.find(id);
    if (it != open_.end() && --it->second <= 0) open_.erase(it);
}

bool TOpenDownloads::WhileNotDownloading(std::initializer_list<std::string> paths,
                                         const std::function<void()>& op) {
    std::lock_guard<std::mutex> guard(lock_);
    for (const std::string& path : paths) {
        auto id = FileIdOf(path);
        // A path that names nothing does not block. op runs with the mutex held, so it must not
        // open or release downloads, since std::mutex is not recursive.
        if (id && open_.count(*id) != 0) return false;
    }
    op();
    return true;
}

}  // namespace tessor::service
