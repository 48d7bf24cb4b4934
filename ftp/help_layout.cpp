// HELP and SITE HELP: which names they list and how the names are laid out.
#include "ftp/help_layout.h"

#include <algorithm>
#include <cstring>

#include "ftp/command.h"
#include "ftp/server.h"

namespace tessor::ftp {
namespace {

constexpr size_t kFieldWidth = 10;
constexpr char kRowIndent[] = "    ";

void AppendField(std::string& row, const std::string& name) {
    row += name;
    if (name.size() < kFieldWidth) row.append(kFieldWidth - name.size(), ' ');
}

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool LessIgnoringCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return Upper(x) < Upper(y); });
}

// File commands that answer "not implemented" when the host lacks their hook;
// HELP marks them with "*" then.
bool FileHookMissing(const TFTPServer& server, const std::string& command) {
    const auto& e = server.Events;
    struct Need { const char* Command; bool Present; };
    const Need needs[] = {
        {"CWD", bool(e.OnChangeDirectory)},   {"XCWD", bool(e.OnChangeDirectory)},
        {"CDUP", bool(e.OnChangeDirectory)},  {"XCUP", bool(e.OnChangeDirectory)},
        {"MKD", bool(e.OnMakeDirectory)},     {"XMKD", bool(e.OnMakeDirectory)},
        {"RMD", bool(e.OnRemoveDirectory)},   {"XRMD", bool(e.OnRemoveDirectory)},
        {"DELE", bool(e.OnDeleteFile)},       {"RNFR", bool(e.OnRenameFile)},
        {"RNTO", bool(e.OnRenameFile)},       {"RETR", bool(e.OnRetrieveFile)},
        {"STOR", bool(e.OnStoreFile)},        {"STOU", bool(e.OnStoreFile)},
        {"APPE", bool(e.OnStoreFile)},
    };
    for (const auto& n : needs)
        if (command == n.Command) return !n.Present;
    return false;
}

}  // namespace

std::string HelpColumns(const std::vector<std::string>& names) {
    const size_t count = names.size();
    if (count == 0) return {};
    std::vector<std::string> rows;
    if (count < 6) {
        rows.emplace_back(kRowIndent);
        for (const auto& n : names) AppendField(rows.back(), n);
    } else {
        const size_t height = count / 6;
        rows.assign(height, kRowIndent);
        // Column-major: name k goes to row k mod height. The first six columns
        // are full; what is left forms the seventh (and, for a short list whose
        // leftover exceeds the height, further) columns on the top rows.
        for (size_t k = 0; k < count; ++k) AppendField(rows[k % height], names[k]);
    }
    std::string out;
    for (const auto& row : rows) {
        out += row;
        out += '\r';
    }
    return out;
}

void SortIgnoringCase(std::vector<std::string>& names) {
    std::stable_sort(names.begin(), names.end(), LessIgnoringCase);
}

bool ListedInHelp(const TFTPServer& server, const TCommandHandler& entry) {
    if (!entry.HelpVisible) return false;
    return !entry.ListedInHelp || entry.ListedInHelp(server);
}

std::vector<std::string> HelpCommandNames(const TFTPServer& server) {
    std::vector<std::string> names;
    for (const auto& entry : server.CommandHandlers.Items()) {
        if (!entry.Enabled || !ListedInHelp(server, entry)) continue;
        std::string name = entry.Command + entry.HelpSuperScript;
        if (entry.HelpSuperScript.empty() && FileHookMissing(server, entry.Command)) name += '*';
        names.push_back(std::move(name));
    }
    SortIgnoringCase(names);
    return names;
}

std::vector<std::string> SiteHelpNames(const TFTPServer& server) {
    std::vector<std::string> names;
    if (server.Events.OnSetATTRIB) names.emplace_back("ATTRIB");
    if (server.Events.OnSiteCHMOD) names.emplace_back("CHMOD");
    if (server.DirFormat == TFTPDirFormat::ftpdfDOS) names.emplace_back("DIRSTYLE");
    if (server.Events.OnSiteUMASK) names.emplace_back("UMASK");
    names.emplace_back("ZONE");
    return names;
}

}  // namespace tessor::ftp
