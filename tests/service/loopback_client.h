// A plain FTP control client on 127.0.0.1 for the module tests: connects to a
// running engine, sends lines and reads reply lines, every wait bounded.
#pragma once
#include <cctype>
#include <stdexcept>
#include <string>
#include <utility>

#include "ftp/socket.h"

namespace tessor::service::testing {

class LoopbackClient {
public:
    static constexpr int kWaitMs = 5000;

    explicit LoopbackClient(int port)
        : socket_(ftp::TSocket::Connect("127.0.0.1", port, ftp::TIPVersion::ipV4, kWaitMs)) {}

    void Send(const std::string& line) {
        const std::string wire = line + "\r\n";
        socket_.SendAll(wire.data(), wire.size());
    }

    // One line without its CR LF; throws when none comes in time or the server closed.
    std::string ReadLine() {
        for (;;) {
            const size_t end = buffer_.find("\r\n");
            if (end != std::string::npos) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 2);
                return line;
            }
            if (!Fill()) throw std::runtime_error("no reply line from the server");
        }
    }

    // Reads lines up to and including the last line of one reply ("ddd text").
    std::string ReadReplyEnd() {
        for (;;) {
            std::string line = ReadLine();
            if (line.size() >= 4 && line[3] == ' ' && std::isdigit(static_cast<unsigned char>(line[0])))
                return line;
        }
    }

    std::string Command(const std::string& line) {
        Send(line);
        return ReadReplyEnd();
    }

    // True when the server closes the connection within the wait.
    bool ClosedByServer() {
        while (Fill()) {
        }
        return closed_;
    }

    // A pair of connected sockets on 127.0.0.1: the client end and the accepted end.
    static std::pair<ftp::TSocket, ftp::TSocket> Pair() {
        const ftp::TSocket listener = ftp::TSocket::Listen("127.0.0.1", 0, ftp::TIPVersion::ipV4, 1);
        ftp::TSocket client = ftp::TSocket::Connect("127.0.0.1", listener.LocalPort(), ftp::TIPVersion::ipV4, kWaitMs);
        ftp::TSocket server = listener.Accept(kWaitMs);
        if (!server.Valid()) throw std::runtime_error("loopback accept timed out");
        return {std::move(client), std::move(server)};
    }

private:
    // false on time-out or when the server has closed
    bool Fill() {
        if (closed_ || !socket_.WaitReadable(kWaitMs)) return false;
        char chunk[4096];
        size_t n = 0;
        try {
            n = socket_.Receive(chunk, sizeof chunk);
        } catch (const ftp::TSocketError&) {
            n = 0;   // a reset counts as closed
        }
        if (n == 0) {
            closed_ = true;
            return false;
        }
        buffer_.append(chunk, n);
        return true;
    }

    ftp::TSocket socket_;
    std::string buffer_;
    bool closed_ = false;
};

}  // namespace tessor::service::testing
