// Listing commands: LIST and NLST over the data connection, MLSD and MLST with
// machine-readable facts, STAT with a path over the control connection, and
// SITE DIRSTYLE. Every listing is built whole before anything is sent.
#include <memory>
#include <string>
#include <vector>

#include "ftp/command.h"
#include "ftp/command_handlers.h"
#include "ftp/data_channel.h"
#include "ftp/list_build.h"
#include "ftp/list_output.h"
#include "ftp/path_resolve.h"
#include "ftp/reply_texts.h"
#include "ftp/server.h"
#include "ftp/server_context.h"
#include "ftp/text_format.h"
#include "ftp/transfer.h"

namespace tessor::ftp {
namespace {

using Lines = std::vector<std::string>;

// The preliminary reply text of a listing sent over the data connection.
const char* OpeningText(const TFTPServer& server, const std::string& command, const std::string& switchText) {
    // MLSD, or any listing when the server format is EPLF, gets the plain file-status text. NLST
    // without switches gets the file-list text. Every other case, LIST and NLST with switches
    // included, gets the ls text.
    if (command == "MLSD" || server.DirFormat == TFTPDirFormat::ftpdfEPLF) return texts::kFileStatusOk;
    if (command == "NLST" && switchText.empty()) return texts::kOpeningAsciiFileList;
    return texts::kOpeningAsciiLs;
}

// Builds the listing; on an error the prepared channel goes and the error
// passes on to become the command's error reply.
std::unique_ptr<Lines> BuildForChannel(TCommand& cmd, const std::string& path, bool details,
                                       const std::string& command, const std::string& switchText) {
    // The lines are kept on the heap so that SendOverChannel can move their ownership into the
    // channel's DataLines.
    auto lines = std::make_unique<Lines>();
    try {
        BuildListing(cmd.Context, path, *lines, details, command, switchText);
    } catch (...) {
        // The prepared channel is dropped before the error is rethrown. A following LIST or MLSD
        // that has no newly prepared channel then meets the missing-channel check and gets 425.
        DiscardDataChannel(cmd.Context);
        throw;
    }
    return lines;
}

// Hands the lines to the prepared channel, announces the transfer and runs it.
void SendOverChannel(TCommand& cmd, std::unique_ptr<Lines> lines, const char* openingText) {
    TDataChannel& channel = *cmd.Context.DataChannel;
    channel.DataLines = std::move(lines);
    // The stream is cleared, so the channel is left with only the lines as data.
    channel.DataStream.reset();
    // Both final replies are set before the transfer runs, so whichever way the transfer ends, its
    // 226 or 426 is already in place.
    channel.SuccessReply.SetReply(226, texts::kClosingDataConnection);
    channel.FailureReply.SetReply(426, texts::kDataConnectionClosedAbnormally);
    channel.Operation = TDataOperation::Retrieve;
    // The 125 preliminary reply goes out now, before RunDataTransfer, so the client sees it ahead
    // of the final 226 or 426.
    cmd.Reply.SetReply(125, openingText);
    cmd.SendReply();
    RunDataTransfer(cmd);
}

// True when the port was denied or no channel has been prepared. MLSD answers both cases with 425.
bool NoDataConnection(const TFTPServerContext& session) { return session.DataPortDenied || !session.DataChannel; }

}  // namespace

void CmdLIST(TCommand& ASender) {
    TFTPServerContext& session = ASender.Context;
    const TFTPServer& server = session.Server();
    // The name is upper-cased so that the "LIST" and "NLST" comparisons below match whatever case
    // the entry uses.
    const std::string command = UpperCase(ASender.CommandHandler.Command);
    if (!ASender.LoginGate()) return;
    // The checks run in order: login gate, denied port (425), unlistable custom format (550),
    // missing channel (425). A denied port therefore wins over the format check.
    if (session.DataPortDenied) return ASender.Reply.SetReply(425, texts::kCantOpenDataConnection);
    // Listing is impossible only when the format is custom and neither the generic nor the custom
    // listing hook is set.
    if (!server.Events.OnListDirectory && server.DirFormat == TFTPDirFormat::ftpdfCustom &&
        !server.Events.OnCustomListDirectory)
        return ASender.SetNotImplemented(550, command);
    if (!session.DataChannel) return ASender.Reply.SetReply(425, texts::kCantOpenDataConnection);

    const TListParams params = SplitListParams(ASender.UnparsedParams, server.DirFormat);
    const std::string path = ResolveClientPath(session, params.Path);
    // Only LIST asks for details; NLST passes false.
    auto lines = BuildForChannel(ASender, path, command == "LIST", command, params.Switches);
    SendOverChannel(ASender, std::move(lines), OpeningText(server, command, params.Switches));
}

void CmdMLSD(TCommand& ASender) {
    TFTPServerContext& session = ASender.Context;
    // Without a listing hook, MLSD is answered as unknown before the login gate, so a client that
    // is not logged in sees the same answer.
    if (!session.Server().Events.OnListDirectory) return ASender.SendUnknownCommandReply();
    if (!ASender.LoginGate()) return;
    if (NoDataConnection(session)) return ASender.Reply.SetReply(425, texts::kCantOpenDataConnection);

    const std::string path = ResolveClientPath(session, ASender.UnparsedParams);
    // MLSD takes its whole parameter as the path, with no switch splitting.
    auto lines = BuildForChannel(ASender, path, false, "MLSD", "");
    SendOverChannel(ASender, std::move(lines), OpeningText(session.Server(), "MLSD", ""));
}

void CmdMLST(TCommand& ASender) {
    TFTPServerContext& session = ASender.Context;
    const TFTPServerEvents& events = session.Server().Events;
    // Either hook is enough for MLST; when both are set, OnMLST is the one used.
    if (!events.OnListDirectory && !events.OnMLST) return ASender.SendUnknownCommandReply();
    if (!ASender.LoginGate()) return;

    const std::string path = ResolveClientPath(session, ASender.UnparsedParams);
    Lines lines;
    if (events.OnMLST) {
        TFTPListOutput listing;
        events.OnMLST(session, path, listing);
        // The facts shown follow the session's MlstFacts selection, the one OPTS MLST stores.
        listing.RenderFactListing(lines, session.MlstFacts);
    } else {
        BuildListing(session, path, lines, true, "MLST", "");
    }
    TReplyFTP& reply = ASender.Reply;
    reply.Clear();
    // The reply becomes "250-Begin", then each listing line, then a closing "250 End", laid out
    // per rfIndentMidLines.
    reply.SetReply(250, "Begin");
    // The lines are moved rather than copied, since the local vector is not used again.
    for (std::string& line : lines) reply.AddLine(std::move(line));
    reply.AddLine("End");
    reply.ReplyFormat = TReplyFormat::rfIndentMidLines;
}

// This answers on the control connection and never opens a data channel. CmdSTAT calls it for STAT
// with a path when no transfer is running.
void StatPathListing(TCommand& ASender) {
    TFTPServerContext& session = ASender.Context;
    const TListParams params = SplitListParams(ASender.UnparsedParams, session.Server().DirFormat);
    const std::string path = ResolveClientPath(session, params.Path);
    Lines lines;
    // An error here becomes the 450 reply before anything of the listing is written.
    BuildListing(session, path, lines, true, "STAT", params.Switches);

    std::string out;
    size_t total = 0;
    // Each line counts with its two-byte CRLF, and 64 more covers the "213-" heading. For lines of
    // 40 and 10 characters: 42 + 12 + 64 = 118 reserved.
    for (const std::string& line : lines) total += line.size() + 2;
    out.reserve(total + 64);
    out.append("213-").append(texts::kFileStatusOk).append("\r\n");
    for (const std::string& line : lines) out.append(line).append("\r\n");
    // The heading and all lines go out raw in one write. The later 213 reply, sent the normal way,
    // closes the multi-line answer.
    session.Connection().Write(out);
    ASender.Reply.SetReply(213, texts::kEndOfStatus);
}

void CmdSiteDIRSTYLE(TCommand& ASender) {
    TFTPServerContext& session = ASender.Context;
    // Only the DOS format knows DIRSTYLE. Other formats get the server's unknown-SITE reply, even
    // before the login gate.
    if (session.Server().DirFormat != TFTPDirFormat::ftpdfDOS) {
        ASender.Reply = ASender.Server().ReplyUnknownSITCommand;
        return;
    }
    if (!ASender.LoginGate()) return;
    if (!ASender.UnparsedParams.empty()) {
        // A parameter changes nothing; the starting reply goes out as it is.
        ASender.Reply.SetReply(200, "");
        return;
    }
    // Each call without a parameter flips the style: off, then on, then off again.
    session.MSDOSDirStyle = !session.MSDOSDirStyle;
    ASender.Reply.SetReply(200, Format(texts::kMsdosDirStyle, session.MSDOSDirStyle ? "on" : "off"));
}

}  // namespace tessor::ftp
