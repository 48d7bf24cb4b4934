// The one door from a virtual path to the disk: the path is canonicalised as
// text and placed under the user's folder in home/, so no ".." can climb out.
// Pure text work; the disk is never consulted.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace tessor::service {

// Every "\" becomes "/", then one left-to-right pass turns "//" into "/"
// (so three separators in a row become two).
std::string NormalizeSlashes(std::string_view path);

// "/" + the segments of the path ("/" and "\" both separate them) with empty
// and "." segments dropped and each ".." removing the segment before it; a ".."
// at the top stays at the top. A trailing separator is kept when segments
// remain: "/a/./b/" -> "/a/b/", "/../../x" -> "/x", "" -> "/".
std::string CanonicalizePath(std::string_view path);

// The home folder's name as a relative path: the segments of HomeDir
// canonicalised like a path, without leading or trailing "/" ("" is the whole
// home/ folder; "../etc" becomes "etc").
std::string CanonicalHomeDir(std::string_view homeDir);

struct TMappedPath {
    std::string DiskPath;         // RootFolder + "../home/" + home + path; empty when refused
    int Error = 0;                // errno-style reason for a refusal, 0 when mapped
    size_t HomeBaseLength = 0;    // DiskPath[0, this) is RootFolder + "../home"
    bool IsHomeFolder = false;    // the path names the user's home folder itself

    bool Refused() const { return Error != 0; }
};

// Maps a virtual path into the user's home folder. Refuses (EINVAL) a path or
// HomeDir holding a NUL byte and (ENAMETOOLONG) one longer than PATH_MAX or
// whose disk path would be; never touches the disk.
TMappedPath MapToHomePath(std::string_view rootFolder, std::string_view homeDir,
                          std::string_view virtualPath);

}  // namespace tessor::service
