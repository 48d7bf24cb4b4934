/*
 * Produces the text lines of every listing command. SplitListParams and ListingSwitches reduce the
 * raw parameter text to a path and a fixed set of switch letters. BuildListing then takes one of
 * two routes. Under the custom directory format, non-fact commands get their lines straight from
 * OnCustomListDirectory. Every other case has OnListDirectory fill a TFTPListOutput, whose style
 * and switches are set first; that collection is then rendered as fact, long or name lines.
 */
#include "ftp/list_build.h"

#include <algorithm>

#include "ftp/command.h"
#include "ftp/features.h"
#include "ftp/list_output.h"
#include "ftp/reply_texts.h"
#include "ftp/server.h"
#include "ftp/server_context.h"

namespace tessor::ftp {
namespace {

// MLSD and MLST are the fact commands; they always take the OnListDirectory route and fact
// rendering, even under the custom format.
bool IsFactCommand(const std::string& command) { return command == "MLSD" || command == "MLST"; }

// MS-DOS lines need both a server format that permits them and the session's MSDOSDirStyle flag;
// either one alone is not enough.
bool MsDosOutput(const TFTPServer& server, const TFTPServerContext& session) {
    return (server.DirFormat == TFTPDirFormat::ftpdfDOS || server.DirFormat == TFTPDirFormat::ftpdfOSDependent) &&
           session.MSDOSDirStyle;
}

// MS-DOS wins over EPLF, and Unix is the fallback, so ftpdfOSDependent without the session flag
// gives Unix lines.
TListLineStyle InitialLineStyle(const TFTPServer& server, const TFTPServerContext& session) {
    if (MsDosOutput(server, session)) return TListLineStyle::llsMSDOS;
    if (server.DirFormat == TFTPDirFormat::ftpdfEPLF) return TListLineStyle::llsEPLF;
    return TListLineStyle::llsUnix;
}

}  // namespace

// Only the first space splits: "-la /pub" gives "-la" and "/pub", "-la" alone gives an empty path,
// and "/pub -l" is taken whole as the path.
TListParams SplitListParams(const std::string& params, TFTPDirFormat format) {
    TListParams out;
    if (!params.empty() && params.front() == '-') {
        const size_t space = params.find(' ');
        out.Switches = params.substr(0, space);
        if (space != std::string::npos) out.Path = params.substr(space + 1);
    } else {
        out.Path = params;
    }
    if (format == TFTPDirFormat::ftpdfEPLF)
        out.Switches.erase(std::remove(out.Switches.begin(), out.Switches.end(), 'R'), out.Switches.end());
    return out;
}

// The output order is fixed whatever the input order: "-Tal" gives "laT" when Unix switches are
// allowed and "l" when they are not; any other letter is dropped.
std::string ListingSwitches(const std::string& switchText, bool unixAllowed) {
    std::string out;
    auto has = [&](char c) { return switchText.find(c) != std::string::npos; };
    if (has('l')) out += 'l';
    if (unixAllowed) {
        if (has('a')) out += 'a';
        if (has('T')) out += 'T';
    }
    return out;
}

void BuildListing(TFTPServerContext& session, std::string path, std::vector<std::string>& lines, bool details,
                  const std::string& command, const std::string& switchText) {
    const TFTPServer& server = session.Server();
    const TFTPServerEvents& events = server.Events;
    // Under the custom format the hook gets the raw path and switch text; without that hook
    // `lines` is left as it was and no error is raised.
    if (server.DirFormat == TFTPDirFormat::ftpdfCustom && !IsFactCommand(command)) {
        if (events.OnCustomListDirectory) events.OnCustomListDirectory(session, path, lines, command, switchText);
        return;
    }
    // The missing-hook error is raised only on this route, never for the custom format.
    if (!events.OnListDirectory) throw TFTPError(texts::kNoListDirectoryEvent);

    TFTPListOutput listing;
    listing.LineStyle = InitialLineStyle(server, session);
    listing.LsSwitches = ListingSwitches(switchText, UnixSwitchesAllowed(server, session.MSDOSDirStyle));
    listing.WithTotalLine = true;
    // The hook always receives a folder path.
    if (path.empty() || path.back() != '/') path += '/';
    events.OnListDirectory(session, path, listing, command, switchText);

    if (IsFactCommand(command)) listing.RenderFactListing(lines, session.MlstFacts);
    else if (details) listing.RenderLongListing(lines);
    else listing.RenderNameListing(lines);
}

}  // namespace tessor::ftp
