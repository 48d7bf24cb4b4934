// Small text helpers of the engine: trimming, ASCII case folding, integer parsing.
#include "ftp/text_format.h"

#include <limits>

namespace tessor::ftp {
namespace {

// Blanks and control characters count as white space at the ends of a text.
bool IsTrimmed(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Only ASCII letters are folded; every other byte, including each byte of a multi-byte UTF-8
// letter, passes through unchanged, so SameText tells "é" from "É".
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

// A text made only of blanks or control characters moves b up to e and yields an empty string.
std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && IsTrimmed(s[b])) ++b;
    while (e > b && IsTrimmed(s[e - 1])) --e;
    return std::string(s.substr(b, e - b));
}

std::string TrimLeft(std::string_view s) {
    size_t b = 0;
    while (b < s.size() && IsTrimmed(s[b])) ++b;
    return std::string(s.substr(b));
}

std::string UpperCase(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = Upper(c);
    return out;
}

std::string LowerCase(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = Lower(c);
    return out;
}

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Upper(a[i]) != Upper(b[i])) return false;
    return true;
}

bool StartsWithText(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && SameText(s.substr(0, prefix.size()), prefix);
}

std::optional<int64_t> ParseInt(std::string_view s) {
    if (s.empty()) return std::nullopt;
    bool negative = false;
    size_t i = 0;
    if (s[0] == '+' || s[0] == '-') {
        negative = s[0] == '-';
        i = 1;
    }
    // A lone "+" or "-" has no digits and is rejected, as is an empty text above.
    if (i == s.size()) return std::nullopt;
    // Accumulate as a negative number so that the minimum value fits too.
    int64_t value = 0;
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (c < '0' || c > '9') return std::nullopt;
        int digit = c - '0';
        // Truncating division makes this the exact limit: for "9223372036854775808" the value is
        // -922337203685477580 before the last digit 8, (kMin + 8) / 10 equals it, so the step
        // passes and lands on kMin. Without a sign that is then refused below; with "-" it is
        // returned as the minimum.
        if (value < (kMin + digit) / 10) return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        if (value == kMin) return std::nullopt;
        value = -value;
    }
    return value;
}

// For s = "USER bob", this returns "USER" and leaves "bob". Two delimiters in a row give an empty
// head.
std::string Fetch(std::string& s, char delimiter) {
    size_t pos = s.find(delimiter);
    if (pos == std::string::npos) {
        std::string all = std::move(s);
        s.clear();
        return all;
    }
    std::string head = s.substr(0, pos);
    s.erase(0, pos + 1);
    return head;
}

// Only the first %s is replaced; a later %s stays in the output as two literal characters.
std::string WithClientText(const char* format, const std::string& text) {
    const std::string_view f = format;
    const size_t at = f.find("%s");
    if (at == std::string_view::npos) return std::string(f);
    std::string out;
    out.reserve(f.size() + text.size());
    out.append(f.substr(0, at)).append(text).append(f.substr(at + 2));
    return out;
}

}  // namespace tessor::ftp
