/*
 * Parses and formats the single-line control protocol, so the client and the service process share
 * one set of rules. Requests go through FormatControlRequest on the client side and
 * ParseControlRequest on the service side. Replies go through FormatOkReply or FormatErrorReply
 * and come back through ParseControlReply. TLineAccumulator gathers one line's bytes from a socket
 * before any parsing, and every path limits a line to kMaxControlLine - 1 bytes before its LF.
 */
#include "platform/control_protocol.h"

#include <array>
#include <utility>

namespace tessor::platform {

namespace {

// One table serves both directions, so a state's name parses back to the same state; a state
// missing from it formats as "unknown", which does not parse.
constexpr std::array<std::pair<TServiceState, const char*>, 7> kStateNames{{
    {TServiceState::Stopped, "stopped"},
    {TServiceState::StartPending, "start pending"},
    {TServiceState::StopPending, "stop pending"},
    {TServiceState::Running, "running"},
    {TServiceState::ContinuePending, "continue pending"},
    {TServiceState::PausePending, "pause pending"},
    {TServiceState::Paused, "paused"},
}};

constexpr std::string_view kControlPrefix = "CONTROL ";
// Three digits keep the accumulated value at most 999, so the loop below cannot overflow uint32_t.
constexpr size_t kMaxCodeDigits = 3;

std::string_view StripCR(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// Only bytes 0x20..0x7E pass, so a tab, DEL or any byte of 0x80 and above refuses the request.
bool IsPrintableAscii(std::string_view text) {
    for (unsigned char c : text)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

TRequestParse Refuse(std::string error) { return {std::nullopt, std::move(error)}; }
TRequestParse Accept(TControlVerb verb, uint32_t code = 0) { return {TControlRequest{verb, code}, {}}; }

// "CONTROL 200" arrives here as "200" and becomes code 200; "", "1 2" and "0128" are malformed,
// and "099" parses to 99 and is refused as out of range.
TRequestParse ParseControlCode(std::string_view digits) {
    if (digits.empty() || digits.size() > kMaxCodeDigits) return Refuse("malformed control code");
    uint32_t code = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return Refuse("malformed control code");
        code = code * 10 + static_cast<uint32_t>(c - '0');
    }
    if (!IsUserControlCode(code)) return Refuse("control code out of range 128..255");
    return Accept(TControlVerb::Control, code);
}

}  // namespace

const char* ServiceStateName(TServiceState state) {
    for (const auto& [value, name] : kStateNames)
        if (value == state) return name;
    return "unknown";
}

std::optional<TServiceState> ParseServiceStateName(std::string_view name) {
    for (const auto& [value, text] : kStateNames)
        if (name == text) return value;
    return std::nullopt;
}

bool IsUserControlCode(uint32_t code) { return code >= 128 && code <= 255; }

TRequestParse ParseControlRequest(std::string_view line) {
    line = StripCR(line);
    if (line.empty()) return Refuse("empty request");
    // The size check follows StripCR, so a trailing CR is not counted: 255 bytes pass, 256 are
    // refused.
    if (line.size() >= kMaxControlLine) return Refuse("request too long");
    if (!IsPrintableAscii(line)) return Refuse("invalid characters in request");
    // Verbs match exactly and case-sensitively: "status" or "STOP " is an unknown request.
    if (line == "STATUS") return Accept(TControlVerb::Status);
    if (line == "STOP") return Accept(TControlVerb::Stop);
    if (line == "CONTINUE") return Accept(TControlVerb::Continue);
    if (line.starts_with(kControlPrefix)) return ParseControlCode(line.substr(kControlPrefix.size()));
    return Refuse("unknown request");
}

std::string FormatControlRequest(const TControlRequest& request) {
    switch (request.Verb) {
        case TControlVerb::Status: return "STATUS\n";
        case TControlVerb::Stop: return "STOP\n";
        case TControlVerb::Continue: return "CONTINUE\n";
        case TControlVerb::Control: return std::string(kControlPrefix) + std::to_string(request.Code) + "\n";
    }
    // Reached only for a verb value outside the enumeration.
    return "STATUS\n";
}

std::string FormatOkReply(TServiceState state) { return std::string("OK ") + ServiceStateName(state) + "\n"; }

std::string FormatErrorReply(std::string_view text) {
    std::string reply = "ERR ";
    // With kMaxControlLine at 256 this leaves 251 bytes of text, so the reply without its LF is
    // 255 bytes, the most that ParseControlReply and TLineAccumulator accept.
    const size_t room = kMaxControlLine - reply.size() - 1;   // keep space for the LF
    std::string clean;
    // Control bytes and DEL become spaces so the text cannot end the line early; bytes of 0x80 and
    // above are kept.
    for (unsigned char c : text) clean.push_back(c < 0x20 || c == 0x7F ? ' ' : static_cast<char>(c));
    if (clean.size() > room) {
        size_t cut = room;
        // Never split a UTF-8 sequence: step back over continuation bytes.
        while (cut > 0 && (static_cast<unsigned char>(clean[cut]) & 0xC0) == 0x80) --cut;
        clean.resize(cut);
    }
    // An empty text becomes "refused", the same text ParseControlReply gives a bare "ERR".
    if (clean.empty()) clean = "refused";
    return reply + clean + "\n";
}

std::optional<TControlReply> ParseControlReply(std::string_view line) {
    line = StripCR(line);
    if (line.size() >= kMaxControlLine) return std::nullopt;
    if (line.starts_with("OK ")) {
        auto state = ParseServiceStateName(line.substr(3));
        if (!state) return std::nullopt;
        return TControlReply{true, *state, {}};
    }
    // In an error reply State holds Stopped only as a filler; it means something only when Ok is
    // true.
    if (line == "ERR") return TControlReply{false, TServiceState::Stopped, "refused"};
    if (line.starts_with("ERR ")) return TControlReply{false, TServiceState::Stopped, std::string(line.substr(4))};
    return std::nullopt;
}

TLineAccumulator::TStatus TLineAccumulator::Feed(std::string_view bytes) {
    // Once Complete or TooLong, the status sticks and later bytes are ignored. For example, "STA"
    // gives NeedMore, then "TUS\nxx" gives Complete with Line() "STATUS".
    if (status_ != TStatus::NeedMore) return status_;
    const size_t lf = bytes.find('\n');
    const std::string_view part = lf == std::string_view::npos ? bytes : bytes.substr(0, lf);
    // The limit counts the terminator, so a line may hold kMaxControlLine - 1 bytes.
    if (line_.size() + part.size() >= kMaxControlLine) {
        status_ = TStatus::TooLong;
        return status_;
    }
    line_.append(part);
    if (lf != std::string_view::npos) status_ = TStatus::Complete;
    return status_;
}

}  // namespace tessor::platform
