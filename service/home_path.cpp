/*
 * Turns a client's virtual path into a disk path below home/ by text alone. Both HomeDir and the
 * path are split on "/" and "\", cleaned of empty and "." segments with ".." resolved, and then
 * joined under RootFolder + "../home". The result is length-checked, and its part below home/ is
 * checked again for "." or ".." steps.
 */
#include "service/home_path.h"

#include <cerrno>
#include <climits>
#include <vector>

namespace tessor::service {
namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The segments left after dropping empty and "." ones and resolving "..".
std::vector<std::string_view> ResolvedSegments(std::string_view path) {
    std::vector<std::string_view> segments;
    size_t start = 0;
    // The loop runs to start == size, so a trailing separator yields a final empty segment, which
    // is dropped: "a\..\b\" gives just "b". The views point into path and must not outlive it.
    while (start <= path.size()) {
        size_t end = start;
        while (end < path.size() && !IsSeparator(path[end])) ++end;
        std::string_view segment = path.substr(start, end - start);
        if (segment == "..") {
            if (!segments.empty()) segments.pop_back();   // never above the top
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        start = end + 1;
    }
    return segments;
}

std::string Join(const std::vector<std::string_view>& segments) {
    std::string out;
    for (std::string_view s : segments) {
        if (!out.empty()) out += '/';
        out += s;
    }
    return out;
}

// Defence in depth: the part below home/ must be free of "." and ".." steps.
bool StaysInside(std::string_view belowHome) {
    size_t start = 0;
    while (start <= belowHome.size()) {
        // Only "/" splits here, because the text below home/ is built from canonical segments
        // joined by "/" and holds no "\".
        size_t end = belowHome.find('/', start);
        if (end == std::string_view::npos) end = belowHome.size();
        std::string_view segment = belowHome.substr(start, end - start);
        if (segment == ".." || segment == ".") return false;
        start = end + 1;
    }
    return true;
}

TMappedPath Refusal(int error) {
    TMappedPath refused;
    refused.Error = error;
    return refused;
}

}  // namespace

std::string NormalizeSlashes(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (size_t i = 0; i < path.size(); ++i) {
        char c = IsSeparator(path[i]) ? '/' : path[i];
        out += c;
        // A pair is folded into one and the scan goes on after the pair.
        if (c == '/' && i + 1 < path.size() && IsSeparator(path[i + 1])) ++i;
    }
    return out;
}

std::string CanonicalizePath(std::string_view path) {
    const auto segments = ResolvedSegments(path);
    std::string out(1, '/');
    out += Join(segments);
    if (!segments.empty() && !path.empty() && IsSeparator(path.back())) out += '/';
    return out;
}

std::string CanonicalHomeDir(std::string_view homeDir) {
    return Join(ResolvedSegments(homeDir));
}

TMappedPath MapToHomePath(std::string_view rootFolder, std::string_view homeDir,
                          std::string_view virtualPath) {
    if (virtualPath.find('\0') != std::string_view::npos ||
        homeDir.find('\0') != std::string_view::npos)
        return Refusal(EINVAL);
    if (virtualPath.size() > PATH_MAX || homeDir.size() > PATH_MAX)
        return Refusal(ENAMETOOLONG);

    std::string root(rootFolder);
    // A root without a trailing separator gets one, so "../home" is always its own step; an empty
    // root becomes "/../home".
    if (root.empty() || !IsSeparator(root.back())) root += '/';
    TMappedPath mapped;
    mapped.DiskPath = NormalizeSlashes(root + "../home");
    // This length is recorded before the home folder is appended, so it marks the end of the home/
    // base shared by every user.
    mapped.HomeBaseLength = mapped.DiskPath.size();

    const std::string home = CanonicalHomeDir(homeDir);
    const std::string path = CanonicalizePath(virtualPath);
    if (!home.empty()) {
        mapped.DiskPath += '/';
        mapped.DiskPath += home;
    }
    mapped.DiskPath += path;
    // Any path that canonicalises to "/", such as "", "/.." or "a/..", names the home folder.
    mapped.IsHomeFolder = path == "/";

    // Using >= leaves room for the terminating NUL within PATH_MAX. For example, root
    // "/opt/app/bin", HomeDir "u1" and path "/a/../b/" give "/opt/app/bin/../home/u1/b/" with
    // HomeBaseLength 20.
    if (mapped.DiskPath.size() >= PATH_MAX) return Refusal(ENAMETOOLONG);
    std::string_view below(mapped.DiskPath);
    // DiskPath always holds the "/" that starts the canonical path, so this prefix never runs past
    // its end.
    below.remove_prefix(mapped.HomeBaseLength + 1);   // past the "/" after home
    if (!below.empty() && below.back() == '/') below.remove_suffix(1);
    if (!StaysInside(below)) return Refusal(EACCES);
    return mapped;
}

}  // namespace tessor::service
