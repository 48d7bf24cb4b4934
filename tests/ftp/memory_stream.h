// Streams the transfer tests hand to the engine through their hooks.
//
// TMemoryStream keeps its bytes in memory and, when it is released, leaves what
// it held and whether it was told "complete" in a shared TStreamRecord, so a
// test can look at an upload after the engine has let go of it. With
// `withFd` the bytes live in an anonymous memory file whose descriptor is
// offered as NativeHandle(), so downloads take the sendfile path.
//
// TPatternStream is a large read-only stream that makes its bytes up as they
// are read (byte i is i % 251), for downloads that must last a while.
#pragma once
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "ftp/command.h"
#include "ftp/stream.h"

namespace tessor::ftp::testing {

struct TStreamRecord {
    std::mutex Lock;               // the engine's thread writes, the test reads
    std::string Data;              // the stream's bytes when it was released
    bool Complete = false;
    bool Released = false;
    int64_t FirstSeek = -1;        // the first position the engine asked for

    std::string DataSnapshot() { std::lock_guard<std::mutex> l(Lock); return Data; }
    bool CompleteSnapshot() { std::lock_guard<std::mutex> l(Lock); return Complete; }
    bool ReleasedSnapshot() { std::lock_guard<std::mutex> l(Lock); return Released; }
    int64_t FirstSeekSnapshot() { std::lock_guard<std::mutex> l(Lock); return FirstSeek; }
};

class TMemoryStream : public TStream {
public:
    TMemoryStream(std::string data, std::shared_ptr<TStreamRecord> record = nullptr, bool withFd = false)
        : data_(std::move(data)), record_(std::move(record)) {
        if (withFd) {
            fd_ = ::memfd_create("tessor-test", MFD_CLOEXEC);
            if (fd_ < 0 || ::write(fd_, data_.data(), data_.size()) != static_cast<ssize_t>(data_.size()))
                throw std::runtime_error("memfd failed");
        }
    }
    ~TMemoryStream() override {
        if (fd_ >= 0) ::close(fd_);
        if (!record_) return;
        std::lock_guard<std::mutex> l(record_->Lock);
        record_->Data = data_;
        record_->Complete = complete_;
        record_->Released = true;
    }

    // Makes Seek beyond the current size fail as a resumed upload does when
    // the target is too short.
    const char* SeekBeyondEndError = nullptr;

    int64_t Size() const override { return static_cast<int64_t>(data_.size()); }
    int64_t Position() const override { return pos_; }
    void Seek(int64_t position) override {
        if (record_) {
            std::lock_guard<std::mutex> l(record_->Lock);
            if (record_->FirstSeek < 0) record_->FirstSeek = position;
        }
        if (SeekBeyondEndError && position > Size()) throw TFTPError(SeekBeyondEndError);
        pos_ = std::max<int64_t>(position, 0);
    }
    size_t Read(void* buffer, size_t count) override {
        if (pos_ >= Size()) return 0;
        size_t n = std::min<size_t>(count, static_cast<size_t>(Size() - pos_));
        std::copy_n(data_.data() + pos_, n, static_cast<char*>(buffer));
        pos_ += static_cast<int64_t>(n);
        return n;
    }
    void Write(const void* buffer, size_t count) override {
        if (static_cast<size_t>(pos_) > data_.size()) data_.resize(static_cast<size_t>(pos_));
        data_.replace(static_cast<size_t>(pos_), std::min(count, data_.size() - static_cast<size_t>(pos_)),
                      static_cast<const char*>(buffer), count);
        pos_ += static_cast<int64_t>(count);
    }
    void SetSize(int64_t size) override { data_.resize(static_cast<size_t>(std::max<int64_t>(size, 0))); }
    int NativeHandle() const override { return fd_; }
    void MarkComplete() override { complete_ = true; }

private:
    std::string data_;
    int64_t pos_ = 0;
    std::shared_ptr<TStreamRecord> record_;
    bool complete_ = false;
    int fd_ = -1;
};

class TPatternStream : public TStream {
public:
    explicit TPatternStream(int64_t size, std::shared_ptr<std::atomic<bool>> released = nullptr)
        : size_(size), released_(std::move(released)) {}
    ~TPatternStream() override {
        if (released_) released_->store(true);
    }
    static char ByteAt(int64_t i) { return static_cast<char>(i % 251); }

    int64_t Size() const override { return size_; }
    int64_t Position() const override { return pos_; }
    void Seek(int64_t position) override { pos_ = std::max<int64_t>(position, 0); }
    size_t Read(void* buffer, size_t count) override {
        if (pos_ >= size_) return 0;
        size_t n = std::min<size_t>(count, static_cast<size_t>(size_ - pos_));
        char* out = static_cast<char*>(buffer);
        for (size_t i = 0; i < n; ++i) out[i] = ByteAt(pos_ + static_cast<int64_t>(i));
        pos_ += static_cast<int64_t>(n);
        return n;
    }
    void Write(const void*, size_t) override { throw std::runtime_error("read-only"); }
    void SetSize(int64_t) override { throw std::runtime_error("read-only"); }

private:
    int64_t size_;
    int64_t pos_ = 0;
    std::shared_ptr<std::atomic<bool>> released_;
};

}  // namespace tessor::ftp::testing
