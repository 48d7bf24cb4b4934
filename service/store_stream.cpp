/*
 * Implements the upload stream, which writes a temporary file and commits it when destroyed. The
 * constructor creates the temporary file; in append mode it copies the whole current target into
 * it first. The first Seek past 0 copies the target's prefix for a resume. The destructor closes
 * the stream and calls CommitUpload. CommitUpload renames the temporary file over the target under
 * the download registry's lock, or logs a broken transfer, and removes the temporary file in every
 * case.
 */
#include "service/store_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "common/install_paths.h"
#include "ftp/command.h"
#include "ftp/reply_texts.h"
#include "ftp/server_context.h"
#include "platform/unique_fd.h"
#include "service/event_log.h"
#include "service/log_messages.h"
#include "service/upload_names.h"

namespace tessor::service {
namespace {

// Creates the temporary file; a name that happens to exist is drawn again
// rather than overwritten (O_EXCL).
int CreateTempFile(const std::string& rootFolder, std::string& name) {
    const std::string folder = TInstallPaths(rootFolder).Tmp();
    // Attempts 0 to 3 allow at most four names. A fourth EEXIST, or any other error at once,
    // throws.
    for (int attempt = 0;; ++attempt) {
        name = folder + NextUploadName();
        int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0) return fd;
        int error = errno;
        if (error != EEXIST || attempt >= 3) throw TFileError(FileErrorText("create", name, error), error);
    }
}

// The existing target for reading, or none with the reason in error (ENOENT
// when there is nothing, EISDIR for a folder or anything but a regular file).
platform::TUniqueFd OpenTarget(const std::string& target, int64_t& size, int& error) {
    // O_NONBLOCK keeps the open of a FIFO from hanging; fstat then turns anything that is not a
    // regular file into EISDIR.
    platform::TUniqueFd fd(::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.Valid()) {
        error = errno;
        return fd;
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        error = EISDIR;
        return {};
    }
    size = st.st_size;
    return fd;
}

// It reads and writes at explicit offsets, so it continues from wherever copy_file_range stopped.
// The inner loop finishes short writes, and a read of 0 bytes means the source ran out before
// count.
void CopyByReadWrite(int fromFd, int toFd, off_t in, off_t out, int64_t count) {
    std::vector<char> buffer(256 * 1024);
    while (count > 0) {
        size_t want = static_cast<size_t>(std::min<int64_t>(count, buffer.size()));
        ssize_t got = ::pread(fromFd, buffer.data(), want, in);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw TFileError(std::string("Stream read error. ") + std::strerror(errno), errno);
        if (got == 0) throw TFileError("Stream read error. The file is shorter than expected", EIO);
        for (ssize_t done = 0; done < got;) {
            ssize_t put = ::pwrite(toFd, buffer.data() + done, static_cast<size_t>(got - done), out);
            if (put < 0 && errno == EINTR) continue;
            if (put < 0) throw TFileError(std::string("Stream write error. ") + std::strerror(errno), errno);
            done += put;
            out += put;
        }
        in += got;
        count -= got;
    }
}

void ReplaceTarget(const std::string& temp, const std::string& target, TOpenDownloads& downloads) {
    bool targetIsFolder = false;
    int renameError = 0;
    // rename() is the one replacing move: the old target goes in the same step.
    bool free = downloads.WhileNotDownloading({target}, [&] {
        struct stat st {};
        targetIsFolder = ::lstat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        if (::rename(temp.c_str(), target.c_str()) != 0) renameError = errno;
    });
    if (!free || targetIsFolder) WriteLog(std::string(msg::kOldFileNotDeleted) + target);
    if (free && renameError == 0)
        WriteLog(std::string(msg::kUploaded) + target);
    else
        WriteLog(std::string(msg::kTempNotRenamed) + temp + msg::kToOriginal + target);
}

void RemoveTemp(const std::string& temp) {
    // After a successful rename the temporary name no longer exists, so ENOENT is the normal quiet
    // case here.
    if (::unlink(temp.c_str()) == 0 || errno == ENOENT) return;
    int error = errno;
    WriteLog(msg::kTempRemoveFailed);
    WriteLog(std::string(msg::kException) + FileErrorText("delete", temp, error));
}

}  // namespace

void CopyFilePrefix(int fromFd, int toFd, int64_t count) {
    off_t in = 0, out = 0;
    while (count > 0) {
        // The kernel advances in and out through their pointers, so the descriptors' own file
        // positions stay where they were.
        ssize_t n = ::copy_file_range(fromFd, &in, toFd, &out, static_cast<size_t>(count), 0);
        if (n > 0) {
            count -= n;
            continue;
        }
        if (n == 0) throw TFileError("Stream read error. The file is shorter than expected", EIO);
        if (errno == EINTR) continue;
        if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) {
            // The fallback continues with the remaining count from the current offsets. Example:
            // of 10 MiB, 4 MiB are copied and then EXDEV occurs, so read/write copies the last 6
            // MiB starting at offset 4 MiB.
            CopyByReadWrite(fromFd, toFd, in, out, count);   // the kernel cannot copy these
            return;
        }
        throw TFileError(std::string("Stream write error. ") + std::strerror(errno), errno);
    }
}

TStoreStream::TTempFile TStoreStream::NewTempFile(const std::string& rootFolder) {
    // The temporary file is created before the private constructor runs, so the TFileStream base
    // receives an open descriptor.
    TTempFile temp{-1, {}};
    temp.Fd = CreateTempFile(rootFolder, temp.Name);
    return temp;
}

TStoreStream::TStoreStream(const std::string& rootFolder, std::string targetName, bool append,
                           std::shared_ptr<TOpenDownloads> downloads)
    : TStoreStream(NewTempFile(rootFolder), std::move(targetName), append, std::move(downloads)) {}

TStoreStream::TStoreStream(TTempFile temp, std::string targetName, bool append,
                           std::shared_ptr<TOpenDownloads> downloads)
    : TFileStream(temp.Fd),
      tempName_(std::move(temp.Name)),
      targetName_(std::move(targetName)),
      downloads_(std::move(downloads)) {
    if (!append) return;
    // Clearing the flag means no later Seek copies the target again.
    firstPositioning_ = false;   // an append always starts at the end
    try {
        int64_t size = 0;
        int error = 0;
        const platform::TUniqueFd target = OpenTarget(targetName_, size, error);
        if (!target.Valid() && error != ENOENT)   // appending onto a missing file starts it
            throw TFileError(FileErrorText("open", targetName_, error), error);
        if (target.Valid()) CopyFilePrefix(target.Get(), NativeHandle(), size);
        TFileStream::Seek(size);
    } catch (...) {
        Close();
        ::unlink(tempName_.c_str());
        throw;
    }
}

TStoreStream::~TStoreStream() {
    // Closing first finishes all writes to the temporary file before it is renamed. The session
    // pointer is copied into the check, which runs only for a complete upload.
    Close();
    ftp::TFTPServerContext* session = Session;
    CommitUpload(tempName_, targetName_, Complete,
                 [session] { return session != nullptr && session->Connection().PeerStillConnected(); },
                 *downloads_);
}

void TStoreStream::Seek(int64_t position) {
    // Example: if the first call is Seek(1000) and the target holds 4000 bytes, bytes 0 to 999 are
    // copied. If the target holds 500 bytes or is missing, it throws. The flag is cleared before
    // the check, so even a throw ends the chance to resume.
    if (firstPositioning_ && position > 0) {
        firstPositioning_ = false;
        int64_t size = 0;
        int error = 0;
        const platform::TUniqueFd target = OpenTarget(targetName_, size, error);
        if (!target.Valid() || size < position) throw ftp::TFTPError(ftp::texts::kRestartBeyondTarget);
        CopyFilePrefix(target.Get(), NativeHandle(), position);
    }
    firstPositioning_ = false;
    TFileStream::Seek(position);
}

void TStoreStream::Write(const void* buffer, size_t count) {
    // A Write before any positioning means this upload is not a resume.
    firstPositioning_ = false;
    TFileStream::Write(buffer, count);
}

void CommitUpload(const std::string& tempName, const std::string& targetName, bool complete,
                  const std::function<bool()>& connected, TOpenDownloads& downloads) {
    try {
        // Any throw, from connected() or from the replace, is logged as a broken transfer and not
        // rethrown. That keeps the destructor from throwing and still lets RemoveTemp run.
        if (complete && connected())
            ReplaceTarget(tempName, targetName, downloads);
        else
            WriteLog(std::string(msg::kTransferBroken) + targetName);
    } catch (...) {
        WriteLog(std::string(msg::kTransferBroken) + targetName);
        WriteExceptionLog();
    }
    RemoveTemp(tempName);
}

}  // namespace tessor::service
