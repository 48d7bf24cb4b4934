/*
 * Validates, writes and reads the key=value text of a service registration record.
 * FormatServiceRecord and ParseServiceRecord both pass a record through IsStorable, so a record
 * that parses can always be formatted again. Its name is also usable as a database file name.
 */
#include "platform/service_record.h"

namespace tessor::platform {

namespace {

constexpr size_t kMaxNameLength = 64;

// Any byte below 0x20, or 0x7F, counts. Newline is one of them, so a value can never break the
// one-line-per-key form. Bytes of 0x80 and above pass because c is unsigned.
bool HasControlCharacter(std::string_view text) {
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}

bool IsStorable(const TServiceRecord& record) {
    if (!IsValidServiceName(record.Name)) return false;
    if (record.ProgramPath.empty() || record.ProgramPath.front() != '/') return false;
    // The name is not checked here, because IsValidServiceName already admits only printable
    // characters.
    for (const std::string* value : {&record.DisplayName, &record.StartType, &record.ProgramPath})
        if (HasControlCharacter(*value)) return false;
    return true;
}

}  // namespace

bool IsValidServiceName(std::string_view name) {
    // A leading dot is refused, which excludes "." and "..". For example, "..x" fails while "a..b"
    // passes.
    if (name.empty() || name.size() > kMaxNameLength || name.front() == '.') return false;
    for (char c : name) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                        c == '_' || c == '.' || c == '-';
        if (!ok) return false;
    }
    return true;
}

std::optional<std::string> FormatServiceRecord(const TServiceRecord& record) {
    if (!IsStorable(record)) return std::nullopt;
    return "# service registration\n"
           "name=" + record.Name + "\n" +
           "display_name=" + record.DisplayName + "\n" +
           "start_type=" + record.StartType + "\n" +
           "program=" + record.ProgramPath + "\n";
}

// Lines are split on LF and a trailing CR is stripped. A line without '=' rejects the whole text,
// unknown keys are ignored, and a repeated key keeps its last value. The value is everything after
// the first '=', so "program=/a=b" gives "/a=b".
std::optional<TServiceRecord> ParseServiceRecord(std::string_view text) {
    if (text.size() > kMaxRecordSize) return std::nullopt;
    TServiceRecord record;
    bool haveDisplay = false, haveStartType = false;
    while (!text.empty()) {
        const size_t lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        // When no LF remains, the rest is the last line and text becomes empty, which ends the
        // loop.
        text = lf == std::string_view::npos ? std::string_view{} : text.substr(lf + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) return std::nullopt;
        const std::string_view key = line.substr(0, eq);
        const std::string value(line.substr(eq + 1));
        if (key == "name") record.Name = value;
        else if (key == "display_name") record.DisplayName = value, haveDisplay = true;
        else if (key == "start_type") record.StartType = value, haveStartType = true;
        else if (key == "program") record.ProgramPath = value;
    }
    // A missing display_name defaults to the name, and a missing start_type to "manual". An
    // explicit empty display_name stays empty. The name and program have no default, so leaving
    // them out fails IsStorable below.
    if (!haveDisplay) record.DisplayName = record.Name;
    if (!haveStartType) record.StartType = "manual";
    if (!IsStorable(record)) return std::nullopt;
    return record;
}

}  // namespace tessor::platform
