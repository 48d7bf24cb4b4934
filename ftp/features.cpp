// FEAT lines and the MLST fact selection of OPTS MLST.
#include "ftp/features.h"

#include "ftp/reply_texts.h"
#include "ftp/server.h"
#include "ftp/text_format.h"

namespace tessor::ftp {
namespace {

// Each entry ties one MLST fact bit to its two spellings. FeatName keeps the mixed case FEAT
// shows. OptsName is what ParseMlstOptions matches and MlstOptsText echoes back, so a fact can
// read "Type" in FEAT but "type" in the OPTS confirmation.
struct TFactInfo {
    TMlstFact Fact;
    const char* FeatName;    // as FEAT shows it
    const char* OptsName;    // as OPTS MLST takes and confirms it
    uint16_t Needs;          // MLSDFacts member that must be enabled; 0: always offered
};

// In the order FEAT and the OPTS confirmation list them.
constexpr TFactInfo kFacts[] = {
    {mfSize, "size", "size", 0},
    {mfType, "Type", "type", 0},
    {mfPerm, "Perm", "perm", mlsdPerms},
    {mfCreate, "Create", "create", mlsdFileCreationTime},
    {mfModify, "Modify", "modify", 0},
    {mfUnixMode, "UNIX.mode", "UNIX.mode", mlsdUnixModes},
    {mfUnixOwner, "UNIX.owner", "UNIX.owner", mlsdUnixOwner},
    {mfUnixGroup, "UNIX.group", "UNIX.group", mlsdUnixGroup},
    {mfUnique, "Unique", "unique", mlsdUniqueID},
    {mfLastAccess, "Windows.lastaccesstime", "windows.lastaccesstime", mlsdFileLastAccessTime},
    {mfWin32Ea, "Win32.ea", "win32.ea", mlsdWin32Attributes},
};

// A fact with Needs 0 is always offered; any other fact is offered only while its bit is set in
// MLSDFacts. For example, with mlsdPerms cleared, Perm is left out of FEAT and AvailableMlstFacts,
// and OPTS MLST silently drops it.
bool Offered(const TFTPServer& server, const TFactInfo& f) {
    return f.Needs == 0 || (server.MLSDFacts & f.Needs) != 0;
}

// Splits `text` at `delimiter`, keeping empty pieces out.
std::vector<std::string> Pieces(std::string text, char delimiter) {
    std::vector<std::string> out;
    // The loop ends only because Fetch takes each piece off the front of `text`. Empty pieces, as
    // from ";;" or a trailing ";", are skipped rather than returned.
    while (!text.empty()) {
        std::string piece = Fetch(text, delimiter);
        if (!piece.empty()) out.push_back(std::move(piece));
    }
    return out;
}

}  // namespace

// EPLF and custom formats never take the switches. DOS and OS-dependent formats take them only
// while the session is not in MS-DOS directory style. Every other format takes them.
bool UnixSwitchesAllowed(const TFTPServer& server, bool msdosDirStyle) {
    switch (server.DirFormat) {
        case TFTPDirFormat::ftpdfEPLF:
        case TFTPDirFormat::ftpdfCustom: return false;
        case TFTPDirFormat::ftpdfDOS:
        case TFTPDirFormat::ftpdfOSDependent: return !msdosDirStyle;
        default: return true;
    }
}

// ORs the bit of every offered fact; size, type and modify are always in the result.
TMlstFacts AvailableMlstFacts(const TFTPServer& server) {
    TMlstFacts facts = 0;
    for (const auto& f : kFacts)
        if (Offered(server, f)) facts |= f.Fact;
    return facts;
}

// Example: with only mlsdPerms enabled and selected = mfSize|mfType, this gives "MLST
// size*;Type*;Perm;Modify;". Selected bits of facts that are not offered never show, because those
// facts are skipped.
std::string MlstFeatureLine(const TFTPServer& server, TMlstFacts selected) {
    std::string line = "MLST ";
    for (const auto& f : kFacts) {
        if (!Offered(server, f)) continue;
        line += f.FeatName;
        line += (selected & f.Fact) ? "*;" : ";";
    }
    return line;
}

// Lines are appended in a fixed order between the header and the footer. Each optional line
// depends only on whether a hook is assigned or on a setting, so the list changes as soon as the
// host's hooks change.
std::vector<std::string> FeatureLines(const TFTPServer& server, TMlstFacts selected, bool msdosDirStyle) {
    const auto& e = server.Events;
    const bool listing = bool(e.OnListDirectory);
    // The switches are appended to "LIST -l" and "STAT -l", giving "LIST -laT" when allowed and
    // plain "LIST -l" otherwise.
    const std::string switches = UnixSwitchesAllowed(server, msdosDirStyle) ? "aT" : "";
    // This engine has no TLS and no compressor: the lines that depend on them
    // (AUTH, CCC, CPSV, PBSZ, PROT, SSCN, MODE Z) never appear.
    std::vector<std::string> lines{texts::kFeatHeader};
    if (e.OnClientID) lines.emplace_back("CLNT");
    if (e.OnCombineFiles) lines.emplace_back("COMB target;source_list");
    lines.emplace_back("EPRT");
    lines.emplace_back("EPSV");
    if (listing) lines.push_back("LIST -l" + switches);
    if (e.OnGetFileDate) lines.emplace_back("MDTM");
    if (e.OnGetFileDate && e.OnSetModifiedTime) lines.emplace_back("MDTM YYYYMMDDHHMMSS filename");
    if (e.OnSetCreationTime) lines.emplace_back("MFCT");
    {
        // MFF names only the facts whose setting hook is assigned. With none of them assigned, the
        // MFF line is left out entirely.
        std::string mff;
        if (e.OnSetCreationTime) mff += "Create;";
        if (e.OnSetModifiedTime) mff += "Modify;";
        if (e.OnSiteCHMOD) mff += "Unix.mode;";
        if (e.OnSiteCHOWN) mff += "Unix.owner;";
        if (e.OnSiteCHGRP) mff += "Unix.group;";
        if (e.OnSiteUTIME) mff += "Windows.lastaccesstime;";
        if (e.OnSetATTRIB) mff += "Win32.ea;";
        if (!mff.empty()) lines.push_back("MFF " + mff);
    }
    if (e.OnSetModifiedTime) lines.emplace_back("MFMT");
    if (listing) {
        lines.emplace_back("MLSD");
        lines.push_back(MlstFeatureLine(server, selected));
    }
    lines.emplace_back("REST STREAM");
    {
        // ZONE is always offered; each further SITE command joins with ";". For example, with only
        // OnSiteCHMOD assigned the line reads "SITE ZONE;CHMOD".
        std::string site = "SITE ZONE";
        if (e.OnSetATTRIB) site += ";ATTRIB";
        if (e.OnSiteUMASK) site += ";UMASK";
        if (e.OnSiteCHMOD) site += ";CHMOD";
        if (server.DirFormat == TFTPDirFormat::ftpdfDOS) site += ";DIRSTYLE";
        if (e.OnSiteUTIME || e.OnSetModifiedTime) site += ";UTIME";
        if (e.OnSiteCHOWN) site += ";CHOWN";
        if (e.OnSiteCHGRP) site += ";CHGRP";
        lines.push_back(std::move(site));
    }
    if (e.OnGetFileSize) lines.emplace_back("SIZE");
    lines.emplace_back("SPSV");
    if (listing) lines.push_back("STAT -l" + switches);
    // TVFS is announced for every path processing mode except the custom one.
    if (server.PathProcessing != TFTPPathProcessing::ftppCustom) lines.emplace_back("TVFS");
    if (e.OnCRCFile) {
        lines.emplace_back("XCRC filename;start;end");
        lines.emplace_back("XMD5 filename;start;end");
    }
    lines.emplace_back("Compliance Level: 20020901 (IETF mlst-16)");
    lines.emplace_back(texts::kFeatFooter);
    return lines;
}

// The blank test runs on the untrimmed text, so even a leading or trailing blank gives nullopt.
// Empty options give an empty selection instead. Names are matched case-insensitively, unknown
// names are ignored, and a repeated name only sets the same bit again.
std::optional<TMlstFacts> ParseMlstOptions(const TFTPServer& server, const std::string& options) {
    if (options.find(' ') != std::string::npos) return std::nullopt;
    TMlstFacts selected = 0;
    for (const auto& piece : Pieces(UpperCase(Trim(options)), ';')) {
        for (const auto& f : kFacts)
            if (SameText(piece, f.OptsName) && Offered(server, f)) selected |= f.Fact;
    }
    return selected;
}

// Names follow kFacts order, not the client's order. For example, "type;size" is confirmed as
// "size;type;", and the final ";" is kept.
std::string MlstOptsText(TMlstFacts selected) {
    std::string text = texts::kMlstOpts;
    for (const auto& f : kFacts)
        if (selected & f.Fact) text += std::string(f.OptsName) + ";";
    return Trim(text);
}

}  // namespace tessor::ftp
