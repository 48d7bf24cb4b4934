/*
 * Parses INI text into a two-level map from lower-cased section and key names to trimmed values,
 * then answers lookups from it. Load reads the file with ReadFileBytes and turns any read failure
 * into an empty result. Parse splits the text into lines and keeps the first value seen for each
 * section and key pair. Lookups lower-case their arguments, so names match whatever their case.
 */
#include "common/ini_file.h"

#include <charconv>
#include <stdexcept>
#include <string_view>

#include "common/line_list.h"

namespace tessor {
namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        // Only ASCII letters change; every other byte, including UTF-8 sequences, passes through
        // unchanged.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string_view Trim(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

TIniFile TIniFile::Load(const std::string& path) {
    try {
        return Parse(ReadFileBytes(path));
    } catch (const std::runtime_error&) {
        return TIniFile();   // a missing or unreadable file has no keys
    }
}

TIniFile TIniFile::Parse(const std::string& text) {
    TIniFile ini;
    std::string section;
    bool inSection = false;   // key lines before the first [section] belong to none
    for (const std::string& raw : SplitLines(text)) {
        const std::string_view line = Trim(raw);
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            const size_t close = line.find(']');
            // A header with no ']' is skipped, and the previous section stays current for the
            // lines that follow.
            if (close == std::string_view::npos) continue;
            // The name between the brackets is trimmed and lower-cased, and text after ']' is
            // ignored, so "[ Main ] x" selects "main".
            section = Lower(Trim(line.substr(1, close - 1)));
            inSection = true;
            continue;
        }
        const size_t eq = line.find('=');
        if (!inSection || eq == std::string_view::npos) continue;
        const std::string key = Lower(Trim(line.substr(0, eq)));
        if (key.empty()) continue;
        // The first occurrence of a key is the one that counts.
        ini.values_[section].emplace(key, std::string(Trim(line.substr(eq + 1))));
    }
    return ini;
}

bool TIniFile::HasKey(const std::string& section, const std::string& key) const {
    const auto s = values_.find(Lower(section));
    return s != values_.end() && s->second.count(Lower(key)) != 0;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& def) const {
    const auto s = values_.find(Lower(section));
    if (s == values_.end()) return def;
    const auto k = s->second.find(Lower(key));
    return k == s->second.end() ? def : k->second;
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key, int def) const {
    // A missing key gives def, but a key that is present with unusable text gives 0 below.
    if (!HasKey(section, key)) return def;
    const std::string value = ReadString(section, key, "");
    std::string_view digits = value;
    // from_chars does not accept a leading '+', so it is dropped; "+-5" keeps its '+' and so fails
    // to parse.
    if (digits.size() > 1 && digits[0] == '+' && digits[1] != '-') digits.remove_prefix(1);
    int result = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), result);
    // Anything that is not a whole decimal integer in range reads as 0.
    if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty()) return 0;
    return result;
}

}  // namespace tessor
