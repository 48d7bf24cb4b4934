// Reply text splitting, code parsing and the wire form: no line of a reply
// holds CR or LF, codes stay in range, and a reply read back from its own wire
// form has the same code and text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ftp/reply.h"

using tessor::ftp::TReplyFormat;
using tessor::ftp::TReplyFTP;

namespace {

std::vector<std::string> WireLines(const std::string& wire) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < wire.size()) {
        size_t end = wire.find("\r\n", start);
        if (end == std::string::npos) std::abort();   // every line ends with CR LF
        lines.push_back(wire.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const int code = 100 + (data[0] | (data[1] << 8)) % 900;
    const bool indent = data[2] & 1;
    const std::string_view text(reinterpret_cast<const char*>(data) + 3, size - 3);

    TReplyFTP reply(code, text);
    reply.ReplyFormat = indent ? TReplyFormat::rfIndentMidLines : TReplyFormat::rfNormal;
    for (const auto& line : reply.Text())
        if (line.find_first_of("\r\n") != std::string::npos) std::abort();

    const std::string wire = reply.FormatWire();
    const auto lines = WireLines(wire);
    if (lines.empty()) std::abort();
    if (!TReplyFTP::IsEndMarker(lines.back())) std::abort();
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        if (lines[i].size() >= 4 && lines[i].compare(0, 3, std::to_string(code)) == 0 &&
            lines[i][3] == ' ')
            std::abort();   // only the last line may close the reply

    TReplyFTP filled = reply;
    filled.FillEmptyText();
    if (!indent && !filled.Text().empty()) {
        TReplyFTP back = TReplyFTP::Parse(lines);
        if (back.Code() != code || back.Text() != filled.Text()) std::abort();
    }

    // The text as a code and as received lines: either accepted in range or
    // refused with invalid_argument, nothing else.
    try {
        TReplyFTP other;
        other.SetCodeText(text);
        if (other.Code() != 0 && (other.Code() < 100 || other.Code() > 999)) std::abort();
    } catch (const std::invalid_argument&) {
    }
    try {
        TReplyFTP parsed = TReplyFTP::Parse(reply.Text());
        parsed.FormatWire();
    } catch (const std::invalid_argument&) {
    }
    for (const auto& line : reply.Text()) TReplyFTP::IsEndMarker(line);
    return 0;
}
