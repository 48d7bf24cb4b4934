// Client paths into virtual paths. Everything here is text work on the path a
// client sent and the session's current directory; no file is looked at.
#include "ftp/path_resolve.h"

#include "ftp/server.h"
#include "ftp/server_context.h"

namespace tessor::ftp {
namespace {

constexpr char kSep = '/';

// DOS-style processing treats "\" as a separator too; the OS-dependent mode
// behaves exactly like it.
bool BackslashIsSeparator(TFTPPathProcessing mode) {
    return mode == TFTPPathProcessing::ftppDOS || mode == TFTPPathProcessing::ftpOSDependent;
}

// Replaces every `from` by `to` in one left-to-right pass; a replacement is
// never looked at again, so "///" with "//" -> "/" gives "//".
std::string ReplaceAll(const std::string& text, const std::string& from, const std::string& to) {
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (true) {
        size_t hit = text.find(from, pos);
        if (hit == std::string::npos) break;
        out.append(text, pos, hit - pos);
        out += to;
        pos = hit + from.size();
    }
    out.append(text, pos, std::string::npos);
    return out;
}

}  // namespace

std::string UnifySeparators(const std::string& path, TFTPPathProcessing mode) {
    if (!BackslashIsSeparator(mode)) return path;
    std::string out = path;
    for (char& c : out)
        if (c == '\\') c = kSep;
    return out;
}

std::string NormalizeJoin(const std::string& base, const std::string& path) {
    // An absolute path is taken as sent: ".", ".." and doubled separators stay.
    if (!path.empty() && path.front() == kSep) return path;
    const bool trailing = path.empty() || path.back() == kSep;

    std::string work = base;
    if (!work.empty() && work.back() != kSep) work += kSep;
    work += path;

    std::string result;
    result.reserve(work.size());
    for (size_t i = 0; i < work.size(); ++i) {
        const char c = work[i];
        if (c == kSep) {
            if (i == 0)
                result.assign(1, kSep);
            else if (result.empty() || result.back() != kSep)
                result += kSep;
        } else if (c == '.' && !result.empty() && result.back() == kSep && i + 1 < work.size() &&
                   work[i + 1] == '.') {
            // A ".." step: drop the last component and keep the separator before it.
            // At the root there is nothing to drop, so ".." never climbs above "/".
            if (result != "/") {
                size_t prev = result.size() >= 2 ? result.rfind(kSep, result.size() - 2) : std::string::npos;
                result.erase(prev == std::string::npos ? 0 : prev + 1);
            }
            ++i;  // both dots are consumed; what follows is taken as usual
        } else {
            result += c;
        }
    }
    if (result != "/" && !result.empty() && result.back() == kSep && !trailing) result.pop_back();
    return result;
}

std::string ResolveClientPath(TFTPServerContext& session, const std::string& path) {
    const TFTPServer& server = session.Server();
    if (server.PathProcessing == TFTPPathProcessing::ftppCustom) {
        std::string result = path;
        if (server.Events.OnCustomPathProcess) server.Events.OnCustomPathProcess(session, result);
        return result;
    }
    return NormalizeJoin(session.CurrentDir, UnifySeparators(path, server.PathProcessing));
}

std::string StripTrailingSeparator(const std::string& path, TFTPPathProcessing mode) {
    if (mode == TFTPPathProcessing::ftppCustom) return path;
    std::string out = path;
    if (!out.empty() && (out.back() == kSep || (BackslashIsSeparator(mode) && out.back() == '\\')))
        out.pop_back();
    if (out.empty()) out.assign(1, kSep);
    return out;
}

std::string ParentDirToken(TFTPServerContext& session) {
    switch (session.Server().PathProcessing) {
        case TFTPPathProcessing::ftppUnix:
            return "../";
        case TFTPPathProcessing::ftppCustom:
            return ResolveClientPath(session, "..");
        default:
            return "..\\";
    }
}

std::string CollapseDoubledSeparators(const std::string& path) {
    std::string out = ReplaceAll(path, "//", "/");
    out = ReplaceAll(out, "\\\\", "\\");
    out = ReplaceAll(out, "/\\", "/");
    out = ReplaceAll(out, "\\/", "/");
    return out;
}

}  // namespace tessor::ftp
