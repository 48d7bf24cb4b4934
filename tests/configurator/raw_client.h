// A bare FTP control connection to 127.0.0.1 for the tests that need the
// real service: connect, send one command, read one reply line, notice when
// the server closes the connection. Every wait is bounded.
#pragma once
#include <QByteArray>
#include <cstdint>

namespace tessor::conf::test {

class TRawClient {
public:
    TRawClient() = default;
    ~TRawClient();
    TRawClient(const TRawClient&) = delete;
    TRawClient& operator=(const TRawClient&) = delete;

    // Connects (retrying until the deadline) and reads the greeting.
    bool Connect(uint16_t port, int timeoutMs);
    // Sends line + CR LF and returns the last line of the reply (empty on failure).
    QByteArray Command(const QByteArray& line, int timeoutMs = 5000);
    // True when the server closes the connection within the time.
    bool ClosedByPeer(int timeoutMs);

private:
    QByteArray ReadReply(int timeoutMs);
    QByteArray ReadLine(int timeoutMs);
    int fd_ = -1;
    bool broken_ = false;   // the last read timed out or the connection ended
    QByteArray buffer_;
};

// A TCP port on 127.0.0.1 that was free a moment ago; 0 when none could be had.
uint16_t FreeLoopbackPort();

}  // namespace tessor::conf::test
