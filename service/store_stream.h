// TStoreStream: an upload never writes its target directly. It writes a fresh
// temporary file in tmp/; releasing the stream is the commit: after a complete
// attempt with the client still connected the temporary file replaces the
// target, otherwise it is discarded. Each step is written to the event log.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "service/file_stream.h"
#include "service/open_downloads.h"

namespace tessor::ftp {
class TFTPServerContext;
}

namespace tessor::service {

class TStoreStream final : public TFileStream {
public:
    // Creates RootFolder + "../tmp/" + a new random name (O_EXCL) for the target
    // disk path; throws TFileError when it cannot. With append, the current
    // target (when there is one) is copied into the temporary file first and the
    // stream stands at its end, so the commit still replaces the target whole.
    TStoreStream(const std::string& rootFolder, std::string targetName, bool append,
                 std::shared_ptr<TOpenDownloads> downloads);
    ~TStoreStream() override;   // the commit

    const std::string& TempName() const { return tempName_; }
    const std::string& TargetName() const { return targetName_; }

    // The first positioning of an ordinary upload at n > 0 is a resume: the
    // first n bytes of the existing target are copied in first. Throws
    // ftp::TFTPError(kRestartBeyondTarget) when the target is missing or shorter.
    void Seek(int64_t position) override;
    void Write(const void* buffer, size_t count) override;
    void MarkComplete() override { Complete = true; }

    ftp::TFTPServerContext* Session = nullptr;   // set by the store hook; not owned
    bool Complete = false;                       // the engine reported a complete attempt

private:
    struct TTempFile {
        int Fd;
        std::string Name;
    };
    static TTempFile NewTempFile(const std::string& rootFolder);
    TStoreStream(TTempFile temp, std::string targetName, bool append,
                 std::shared_ptr<TOpenDownloads> downloads);

    std::string tempName_, targetName_;
    std::shared_ptr<TOpenDownloads> downloads_;
    bool firstPositioning_ = true;   // no Seek or Write yet, resume still possible
};

// The commit: when complete and connected() both hold, the temporary file
// replaces the target (unless the target is being downloaded); otherwise the
// upload is discarded. Logs every step; the temporary file is always removed.
void CommitUpload(const std::string& tempName, const std::string& targetName, bool complete,
                  const std::function<bool()>& connected, TOpenDownloads& downloads);

// Copies count bytes from offset 0 of fromFd to offset 0 of toFd
// (copy_file_range, or read/write where the kernel cannot); throws TFileError.
void CopyFilePrefix(int fromFd, int toFd, int64_t count);

}  // namespace tessor::service
