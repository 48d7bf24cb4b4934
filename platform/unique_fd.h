// TUniqueFd: one owned file descriptor, closed when the owner goes away.
#pragma once
#include <unistd.h>

#include <utility>

namespace tessor::platform {

// Owns one file descriptor, with -1 meaning none. A move hands ownership over and leaves the
// source at -1. Reset closes the held descriptor before taking the new one, and Release returns it
// without closing. Copying is deleted, so each descriptor is closed once.
class TUniqueFd {
public:
    TUniqueFd() = default;
    explicit TUniqueFd(int fd) : fd_(fd) {}
    TUniqueFd(TUniqueFd&& other) noexcept : fd_(other.Release()) {}
    TUniqueFd& operator=(TUniqueFd&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }
    TUniqueFd(const TUniqueFd&) = delete;
    TUniqueFd& operator=(const TUniqueFd&) = delete;
    ~TUniqueFd() { Reset(); }

    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    int Release() { return std::exchange(fd_, -1); }
    void Reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

}  // namespace tessor::platform
