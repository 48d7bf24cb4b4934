// TFileStream: a stream over one open file descriptor, owned for its lifetime.
// The kernel's file offset is the stream's position, so the descriptor can be
// handed to sendfile/splice and the stream still agrees with it.
#pragma once
#include <stdexcept>
#include <string>

#include "ftp/stream.h"

namespace tessor::service {

// A failed file operation; what() reads like "Cannot open file "PATH". REASON".
struct TFileError : std::runtime_error {
    TFileError(const std::string& message, int error) : std::runtime_error(message), Errno(error) {}
    int Errno;
};

// The text of TFileError for an action ("open", "create") on a path.
std::string FileErrorText(const std::string& action, const std::string& path, int error);

class TFileStream : public ftp::TStream {
public:
    // Opens path with open(2) flags (O_CLOEXEC is added) and mode; throws TFileError.
    TFileStream(const std::string& path, int flags, int mode = 0644);
    // Takes over an already open descriptor.
    explicit TFileStream(int fd);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    int64_t Size() const override;
    int64_t Position() const override;
    void Seek(int64_t position) override;
    size_t Read(void* buffer, size_t count) override;
    void Write(const void* buffer, size_t count) override;
    void SetSize(int64_t size) override;
    int NativeHandle() const override { return fd_; }

    // Closes the descriptor now (the destructor does it otherwise).
    void Close();

private:
    int fd_ = -1;
};

}  // namespace tessor::service
