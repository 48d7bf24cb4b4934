// TConnection: the control connection of one session: buffered input through
// the Telnet line reader, replies out as one write, closing from any thread.
#pragma once
#include <atomic>
#include <string>
#include <string_view>

#include "ftp/line_reader.h"
#include "ftp/socket.h"

namespace tessor::ftp {

// Thrown when the peer has closed the connection or it was closed under us.
struct TConnectionClosed : std::exception {
    const char* what() const noexcept override { return "Connection Closed Gracefully."; }
};

struct TCommandLine {
    std::string Line;
    bool TooLong = false;   // the line exceeded the reader's bound and was cut
};

class TConnection {
public:
    explicit TConnection(TSocket socket);

    // Reads one command line. waitMs < 0 blocks until a whole line has arrived
    // (no CPU while idle). waitMs >= 0 returns an empty line when no whole line
    // can be read within that time; a partial line is kept for the next call.
    // Throws TConnectionClosed once the peer has closed or Close() was called.
    TCommandLine ReadLine(int waitMs);

    void Write(std::string_view raw);   // throws TConnectionClosed

    // Ends the connection; safe from any thread (the session's thread notices).
    void Close();
    bool Connected() const { return !closed_.load(); }
    // Connected() and the peer has not closed its side either: what an upload
    // commit asks, so a client that vanished mid-upload never commits.
    bool PeerStillConnected() const { return Connected() && socket_.PeerConnected(); }

    const std::string& PeerIP() const { return peerIP_; }
    int PeerPort() const { return peerPort_; }
    const std::string& LocalIP() const { return localIP_; }
    TIPVersion IPVersion() const { return version_; }
    int Handle() const { return socket_.Handle(); }

private:
    bool FillBuffer(int waitMs);   // false on time-out

    TSocket socket_;
    std::atomic<bool> closed_{false};
    std::string peerIP_, localIP_;
    int peerPort_ = 0;
    TIPVersion version_ = TIPVersion::ipV4;
    TTelnetLineReader reader_;
    char in_[4096];
    size_t inPos_ = 0, inLen_ = 0;
};

}  // namespace tessor::ftp
