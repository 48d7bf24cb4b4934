// TTelnetLineReader: turns the bytes of a control connection into command
// lines while obeying Telnet control sequences. Pure state machine, no I/O.
#pragma once
#include <cstddef>
#include <string>

namespace tessor::ftp {

class TTelnetLineReader {
public:
    // Longest command line kept; longer lines are cut and reported as too long.
    static constexpr size_t kMaxLineLength = 8192;

    // Feeds one byte. Bytes the peer must be answered with (IAC DONT x, IAC WONT x,
    // the AO answer) are appended to `answer`. Returns true when a line has ended.
    bool Feed(unsigned char byte, std::string& answer);
    // The line that ended (without its end); resets the reader for the next line,
    // so ask LineTooLong() first.
    std::string TakeLine();
    // True when bytes of the current line were dropped at kMaxLineLength.
    bool LineTooLong() const { return tooLong_; }
    bool InMidLine() const { return !line_.empty() || state_ != State::Normal; }

private:
    enum class State { Normal, AfterCR, Command, Will, Do, Skip, SubOption, SubNegotiation, SubIAC, Interrupted, InterruptedIAC };
    void Append(unsigned char byte);

    State state_ = State::Normal;
    std::string line_;
    bool tooLong_ = false;
    bool complete_ = false;
};

}  // namespace tessor::ftp
