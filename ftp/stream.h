// TStream: what a hook hands the engine to read a download from or write an
// upload into. The engine owns the stream once it has it.
#pragma once
#include <cstddef>
#include <cstdint>

namespace tessor::ftp {

class TStream {
public:
    virtual ~TStream() = default;
    virtual int64_t Size() const = 0;
    virtual int64_t Position() const = 0;
    virtual void Seek(int64_t position) = 0;          // absolute; a negative one stays at 0
    virtual size_t Read(void* buffer, size_t count) = 0;   // 0 at the end; throws on error
    virtual void Write(const void* buffer, size_t count) = 0;  // throws on error
    virtual void SetSize(int64_t size) = 0;           // truncates or extends
    // A file descriptor whose bytes match the stream's, so a download can go out
    // with sendfile; -1 when the stream has none.
    virtual int NativeHandle() const { return -1; }
    // Upload outcome: told before release when the attempt was complete.
    // A stream released without this call counts the attempt as failed.
    virtual void MarkComplete() {}
};

}  // namespace tessor::ftp
