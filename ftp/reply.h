// TReplyFTP: a three-digit code with text lines, and its FTP wire form.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace tessor::ftp {

enum class TReplyFormat { rfNormal, rfIndentMidLines };

class TReplyFTP {
public:
    TReplyFTP() = default;
    TReplyFTP(int code, std::string_view text);

    int Code() const { return code_; }            // 0 when the reply has no code
    // Sets the code; 0 clears it. A value outside 100..999 throws
    // "Reply Code is not valid: %s". A different code clears the text first.
    void SetCode(int code);
    // Text form of SetCode: empty (after trimming) clears the code.
    void SetCodeText(std::string_view code);

    const std::vector<std::string>& Text() const { return text_; }
    std::vector<std::string>& Text() { return text_; }
    // Replaces the text, splitting at CR LF, CR or LF.
    void SetText(std::string_view text);
    void SetReply(int code, std::string_view text);  // SetCode, then SetText
    void AddLine(std::string line) { text_.push_back(std::move(line)); }
    void ClearText() { text_.clear(); }
    void Clear();                                     // no code, no text, rfNormal
    bool Empty() const { return code_ == 0 && text_.empty(); }

    TReplyFormat ReplyFormat = TReplyFormat::rfNormal;

    // Empty-text fill: a reply with a code and no text gets the class text
    // ("Information", "Ok", "Temporary Error", "Permanent Error", "Unknown Internal Error").
    void FillEmptyText();
    // The reply as it goes out: every line followed by CR LF. Runs the fill first.
    std::string FormatWire() const;
    void AppendWire(std::string& out) const;

    // Reads a reply from received lines (client side; used by tests).
    static TReplyFTP Parse(const std::vector<std::string>& lines);
    // True when the line closes a multi-line reply.
    static bool IsEndMarker(std::string_view line);

private:
    int code_ = 0;
    std::vector<std::string> text_;
};

}  // namespace tessor::ftp
