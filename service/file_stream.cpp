/*
 * Implements TFileStream over raw POSIX calls. The constructor opens the file or throws
 * TFileError, and every later call works on the kernel's offset of that one descriptor, turning a
 * failure into TFileError with the errno kept in Errno.
 */
#include "service/file_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tessor::service {
namespace {

[[noreturn]] void ThrowErrno(const char* what) {
    // errno is saved first because building the message can change it.
    int error = errno;
    throw TFileError(std::string(what) + ". " + std::strerror(error), error);
}

}  // namespace

std::string FileErrorText(const std::string& action, const std::string& path, int error) {
    return "Cannot " + action + " file \"" + path + "\". " + std::strerror(error);
}

TFileStream::TFileStream(const std::string& path, int flags, int mode)
    : fd_(::open(path.c_str(), flags | O_CLOEXEC, mode)) {
    if (fd_ < 0) {
        int error = errno;
        throw TFileError(FileErrorText((flags & O_CREAT) ? "create" : "open", path, error), error);
    }
}

TFileStream::TFileStream(int fd) : fd_(fd) {}

TFileStream::~TFileStream() { Close(); }

// Setting fd_ to -1 makes a second Close, including the destructor's, do nothing.
void TFileStream::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

int64_t TFileStream::Size() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) ThrowErrno("Cannot read the file size");
    return st.st_size;
}

int64_t TFileStream::Position() const {
    off_t pos = ::lseek(fd_, 0, SEEK_CUR);
    if (pos < 0) ThrowErrno("Cannot read the file position");
    return pos;
}

void TFileStream::Seek(int64_t position) {
    // A negative position is clamped to 0, as SetSize also does.
    if (::lseek(fd_, position < 0 ? 0 : position, SEEK_SET) < 0) ThrowErrno("Seek error");
}

size_t TFileStream::Read(void* buffer, size_t count) {
    for (;;) {
        ssize_t n = ::read(fd_, buffer, count);
        // A result of 0 means end of file; an interrupted read is retried.
        if (n >= 0) return static_cast<size_t>(n);
        if (errno != EINTR) ThrowErrno("Stream read error");
    }
}

void TFileStream::Write(const void* buffer, size_t count) {
    const char* p = static_cast<const char*>(buffer);
    // write may take fewer bytes than asked, so the loop continues from where it stopped until
    // count reaches 0.
    while (count > 0) {
        ssize_t n = ::write(fd_, p, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowErrno("Stream write error");
        }
        p += n;
        count -= static_cast<size_t>(n);
    }
}

void TFileStream::SetSize(int64_t size) {
    if (::ftruncate(fd_, size < 0 ? 0 : size) != 0) ThrowErrno("Cannot set the file size");
}

}  // namespace tessor::service
