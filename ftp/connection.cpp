// TConnection: buffered, Telnet-aware reading of command lines and writing of
// replies on one control connection.
#include "ftp/connection.h"

#include <chrono>

namespace tessor::ftp {

TConnection::TConnection(TSocket socket) : socket_(std::move(socket)) {
    // The peer may already be gone; the session then ends at its first read.
    try {
        peerIP_ = socket_.PeerIP();
        peerPort_ = socket_.PeerPort();
        localIP_ = socket_.LocalIP();
        version_ = socket_.Family();
        socket_.SetNoDelay();   // replies are short and must not wait for the peer's ACK
    } catch (const TSocketError&) {
    }
}

TCommandLine TConnection::ReadLine(int waitMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs < 0 ? 0 : waitMs);
    std::string answer;
    for (;;) {
        if (closed_.load()) throw TConnectionClosed();
        while (inPos_ < inLen_) {
            bool complete = reader_.Feed(static_cast<unsigned char>(in_[inPos_++]), answer);
            if (!answer.empty()) {
                Write(answer);   // Telnet answers go out at once
                answer.clear();
            }
            if (complete) {
                TCommandLine result;
                result.TooLong = reader_.LineTooLong();
                result.Line = reader_.TakeLine();
                return result;
            }
        }
        int wait = -1;
        if (waitMs >= 0) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            wait = left > 0 ? static_cast<int>(left) : 0;
        }
        if (!FillBuffer(wait)) return {};
    }
}

bool TConnection::FillBuffer(int waitMs) {
    // With waitMs < 0 the thread sleeps in recv() itself: no polling, no time-outs.
    try {
        if (waitMs >= 0 && !socket_.WaitReadable(waitMs)) return false;
        size_t n = socket_.Receive(in_, sizeof in_);
        if (n == 0) {
            closed_.store(true);
            throw TConnectionClosed();
        }
        inPos_ = 0;
        inLen_ = n;
        return true;
    } catch (const TSocketError&) {
        closed_.store(true);
        throw TConnectionClosed();
    }
}

void TConnection::Write(std::string_view raw) {
    if (closed_.load()) throw TConnectionClosed();
    try {
        socket_.SendAll(raw.data(), raw.size());
    } catch (const TSocketError&) {
        closed_.store(true);
        throw TConnectionClosed();
    }
}

void TConnection::Close() {
    // The descriptor stays open until the owner destroys the connection; another
    // thread may be blocked on it, so only the shutdown wakes it.
    if (!closed_.exchange(true)) socket_.Shutdown();
}

}  // namespace tessor::ftp
