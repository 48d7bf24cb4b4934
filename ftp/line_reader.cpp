// Telnet-aware command line reader: one byte at a time through a small state
// machine. Answers to option negotiation are handed back to the caller to write.
#include "ftp/line_reader.h"

namespace tessor::ftp {
namespace {

// Telnet command codes; each one is meaningful only after the IAC escape byte.
constexpr unsigned char IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250;
constexpr unsigned char EL = 248, EC = 247, AO = 245, IP = 244, DM = 242, SE = 240;

}  // namespace

// line_ never grows past kMaxLineLength, so the 8193rd byte and every later one is dropped.
// tooLong_ stays set until TakeLine, EL or IP clears it.
void TTelnetLineReader::Append(unsigned char byte) {
    // Bytes past the bound are dropped; the line is answered as too long.
    if (line_.size() >= kMaxLineLength) {
        tooLong_ = true;
        return;
    }
    line_.push_back(static_cast<char>(byte));
}

// complete_ stays set once a line ends, so every later call returns true until TakeLine resets it;
// bytes fed meanwhile still change the line.
bool TTelnetLineReader::Feed(unsigned char byte, std::string& answer) {
    switch (state_) {
        case State::Normal:
            // A bare LF also ends a line; a CR has to wait for the next byte to decide.
            if (byte == '\r') state_ = State::AfterCR;
            else if (byte == IAC) state_ = State::Command;
            else if (byte == '\n') complete_ = true;
            else Append(byte);
            break;
        case State::AfterCR:
            // CR LF and CR NUL both end the line; a CR followed by any other byte is kept as data
            // together with that byte.
            if (byte == '\n' || byte == 0) {
                state_ = State::Normal;
                complete_ = true;
            } else if (byte == IAC) {
                Append('\r');
                state_ = State::Command;
            } else {
                Append('\r');
                Append(byte);
                state_ = State::Normal;
            }
            break;
        case State::Command:
            // Set first so that one-byte commands fall back to Normal; the cases that expect more
            // bytes replace it.
            state_ = State::Normal;
            switch (byte) {
                // IP throws away the line and every byte up to IAC DM.
                case IP:
                    line_.clear();
                    tooLong_ = false;
                    state_ = State::Interrupted;
                    break;
                case AO: answer.append({char(IAC), char(IP), char(IAC), char(DM)}); break;
                case EC:
                    if (!line_.empty()) line_.pop_back();
                    break;
                case EL:
                    line_.clear();
                    tooLong_ = false;
                    break;
                case SB: state_ = State::SubOption; break;
                // Every option is refused: WILL x gets DONT x and DO x gets WONT x, while WONT and
                // DONT just skip their option byte.
                case WILL: state_ = State::Will; break;
                case WONT: state_ = State::Skip; break;
                case DO: state_ = State::Do; break;
                case DONT: state_ = State::Skip; break;
                // IAC IAC stands for one literal 255 data byte.
                case IAC: Append(IAC); break;
                default: break;   // other commands (NOP, DM, GA, ...) mean nothing here
            }
            break;
        case State::Will:
            answer.append({char(IAC), char(DONT), char(byte)});
            state_ = State::Normal;
            break;
        case State::Do:
            answer.append({char(IAC), char(WONT), char(byte)});
            state_ = State::Normal;
            break;
        case State::Skip: state_ = State::Normal; break;
        // The byte after SB is the option code. Everything after it is discarded until IAC SE, and
        // IAC followed by anything else stays inside the subnegotiation.
        case State::SubOption: state_ = State::SubNegotiation; break;
        case State::SubNegotiation:
            if (byte == IAC) state_ = State::SubIAC;
            break;
        case State::SubIAC: state_ = (byte == SE) ? State::Normal : State::SubNegotiation; break;
        case State::Interrupted:
            if (byte == IAC) state_ = State::InterruptedIAC;
            break;
        case State::InterruptedIAC:
            if (byte == DM) state_ = State::Normal;
            break;
    }
    return complete_;
}

std::string TTelnetLineReader::TakeLine() {
    // A moved-from std::string is only valid but unspecified, so the clear is what guarantees an
    // empty buffer for the next line.
    std::string line = std::move(line_);
    line_.clear();
    complete_ = false;
    tooLong_ = false;
    state_ = State::Normal;
    return line;
}

}  // namespace tessor::ftp
