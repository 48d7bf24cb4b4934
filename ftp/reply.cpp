// TReplyFTP: code rules, text splitting, the empty-text fill and the wire form.
#include "ftp/reply.h"

#include <stdexcept>

#include "ftp/reply_texts.h"
#include "ftp/text_format.h"

namespace tessor::ftp {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

[[noreturn]] void InvalidCode(std::string_view value) {
    // The thrown std::invalid_argument carries the rejected value in its message, e.g. "Reply Code
    // is not valid: 42".
    throw std::invalid_argument(Format(texts::kReplyCodeNotValid, std::string(value).c_str()));
}

// Class text of a code without its own text; empty outside 100..599.
const char* ClassText(int code) {
    // Keyed on the hundreds digit: 250 gives "Ok" and 550 gives kUnknownInternalError. Codes
    // 600–999, which SetCode accepts, give an empty text and so get no fill.
    switch (code / 100) {
        case 1: return "Information";
        case 2: return "Ok";
        case 3: return "Temporary Error";
        case 4: return "Permanent Error";
        case 5: return texts::kUnknownInternalError;
        default: return "";
    }
}

}  // namespace

TReplyFTP::TReplyFTP(int code, std::string_view text) { SetReply(code, text); }

void TReplyFTP::SetCode(int code) {
    // 0 means "no code" and is always accepted.
    if (code != 0 && (code < 100 || code > 999)) InvalidCode(std::to_string(code));
    // Setting the same code keeps the text; switching from 250 to 226 drops all lines.
    if (code != code_) text_.clear();
    code_ = code;
}

void TReplyFTP::SetCodeText(std::string_view code) {
    std::string trimmed = Trim(code);
    if (trimmed.empty()) {
        SetCode(0);
        return;
    }
    auto value = ParseInt(trimmed);
    // Text that does not parse also throws, and the message shows the untrimmed argument.
    if (!value || *value < 100 || *value > 999) InvalidCode(code);
    SetCode(static_cast<int>(*value));
}

void TReplyFTP::SetText(std::string_view text) {
    // Every CR LF, CR or LF ends a line; a break at the very end opens no new line.
    text_.clear();
    // For example, "a\r\nb\n" gives "a","b"; "a\n\nb" gives "a","","b"; and an empty text gives no
    // lines at all.
    size_t start = 0, i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c != '\r' && c != '\n') {
            ++i;
            continue;
        }
        text_.emplace_back(text.substr(start, i - start));
        i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
        start = i;
    }
    // A final line with no break after it is kept as well.
    if (start < text.size()) text_.emplace_back(text.substr(start));
}

void TReplyFTP::SetReply(int code, std::string_view text) {
    SetCode(code);
    SetText(text);
}

void TReplyFTP::Clear() {
    code_ = 0;
    text_.clear();
    ReplyFormat = TReplyFormat::rfNormal;
}

void TReplyFTP::FillEmptyText() {
    // Only a reply with a code and no lines is filled; codes outside 100..599 stay empty.
    if (code_ == 0 || !text_.empty()) return;
    const char* text = ClassText(code_);
    if (*text) text_.emplace_back(text);
}

std::string TReplyFTP::FormatWire() const {
    std::string out;
    // The reply itself is not changed; AppendWire writes the class text for an empty text on its
    // own.
    AppendWire(out);
    return out;
}

void TReplyFTP::AppendWire(std::string& out) const {
    const auto& lines = text_;
    // A reply without a code sends each line bare, with no prefix.
    if (code_ == 0) {
        for (const auto& line : lines) out.append(line).append("\r\n");
        return;
    }
    const std::string code = std::to_string(code_);
    if (lines.empty()) {
        // The empty-text fill, written straight out: one line with the class text.
        const char* fill = ClassText(code_);
        // For example, 200 without text gives "200 Ok\r\n", and 600 without text gives "600\r\n".
        out.append(code).append(*fill ? " " : "").append(fill).append("\r\n");
        return;
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        // For 211 with lines A, B, C: rfNormal gives "211-A", "211-B", "211 C", while
        // rfIndentMidLines gives "211-A", " B", "211 C". A single line gets only "211 ".
        if (i + 1 == lines.size())
            out.append(code).append(" ");
        else if (i == 0 || ReplyFormat == TReplyFormat::rfNormal)
            out.append(code).append("-");
        else
            out.append(" ");
        out.append(lines[i]).append("\r\n");
    }
}

TReplyFTP TReplyFTP::Parse(const std::vector<std::string>& lines) {
    TReplyFTP reply;
    if (lines.empty()) return reply;
    const std::string& first = lines[0];
    std::string code = Trim(std::string_view(first).substr(0, 4));
    // A '-' as the fourth character marks a multi-line start, so only three characters form the
    // code. In both cases the text begins after the fourth character.
    if (first.size() >= 4 && first[3] == '-') code = Trim(std::string_view(first).substr(0, 3));
    reply.SetCodeText(code);
    reply.text_.push_back(first.size() > 4 ? first.substr(4) : std::string());
    const std::string codeText = reply.code_ ? std::to_string(reply.code_) : std::string();
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        // Later lines that start with the code (ignoring case) lose their first four characters.
        // Any other line has its leading spaces trimmed, and a leading space switches the reply to
        // rfIndentMidLines.
        if (!codeText.empty() && line.size() >= 3 && SameText(std::string_view(line).substr(0, 3), codeText)) {
            reply.text_.push_back(line.size() > 4 ? line.substr(4) : std::string());
            continue;
        }
        if (!line.empty() && line[0] == ' ') reply.ReplyFormat = TReplyFormat::rfIndentMidLines;
        size_t b = line.find_first_not_of(' ');
        reply.text_.push_back(b == std::string::npos ? std::string() : line.substr(b));
    }
    return reply;
}

bool TReplyFTP::IsEndMarker(std::string_view line) {
    // A line of one to three digits ends a reply, and so do three digits followed by a space;
    // "226-x" and "22 x" do not.
    if (line.size() <= 3) {
        if (line.empty()) return false;
        for (char c : line)
            if (!IsDigit(c)) return false;
        return true;
    }
    return IsDigit(line[0]) && IsDigit(line[1]) && IsDigit(line[2]) && line[3] == ' ';
}

}  // namespace tessor::ftp
