// BuildListing: the one routine behind every listing command. It resolves the
// listing's style and switches, asks the listing hook to fill a collection and
// renders it into text lines. Also the split of LIST/NLST/STAT parameters.
#pragma once
#include <string>
#include <vector>

namespace tessor::ftp {

class TFTPServerContext;
class TFTPServer;
enum class TFTPDirFormat;

struct TListParams {
    std::string Switches;   // the first word when it starts with "-" ("-la"), else ""
    std::string Path;       // the rest after that word, or the whole text
};

// Splits "-la /pub" into "-la" and "/pub". Only one switch word is recognised;
// under the EPLF format every "R" is dropped from it.
TListParams SplitListParams(const std::string& params, TFTPDirFormat format);

// The listing's switch letters from a switch text: "l", then "a" and "T" when allowed.
std::string ListingSwitches(const std::string& switchText, bool unixAllowed);

// Fills `lines` for a listing of `path`: the custom hook's lines under the
// custom format (except MLSD/MLST), else OnListDirectory's entries rendered as
// fact lines (MLSD/MLST), long lines (details) or names. Throws TFTPError
// "No OnListDirectory event found!" without a listing hook; hook and rendering
// errors pass through.
void BuildListing(TFTPServerContext& session, std::string path, std::vector<std::string>& lines,
                  bool details, const std::string& command, const std::string& switchText);

}  // namespace tessor::ftp
