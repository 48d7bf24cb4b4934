// Informational commands (HELP, FEAT, SYST, STAT, CLNT), OPTS with OPTS MLST,
// and the security-extension commands, which this engine answers without TLS.
#include <string>
#include <string_view>

#include "ftp/command.h"
#include "ftp/command_handlers.h"
#include "ftp/data_channel.h"
#include "ftp/features.h"
#include "ftp/help_layout.h"
#include "ftp/reply_texts.h"
#include "ftp/server.h"
#include "ftp/server_context.h"
#include "ftp/text_format.h"

namespace tessor::ftp {
namespace {

constexpr char kLineBreak[] = "\r\n";

// HELP without a word: the header, the column rows, then EndOfHelpLine, or a
// final line break when that is empty (which leaves "214 " alone last).
void HelpList(TCommand& c) {
    const TFTPServer& server = c.Server();
    std::string text = texts::kHelpHeader;
    text += kLineBreak;
    text += HelpColumns(HelpCommandNames(server));
    text += server.EndOfHelpLine;
    if (server.EndOfHelpLine.empty()) text += kLineBreak;
    c.Reply.SetReply(214, text);
}

// HELP <word>: the entry's description, or 502 when HELP does not know it.
void HelpOne(TCommand& c, const std::string& word) {
    const TFTPServer& server = c.Server();
    for (const auto& entry : server.CommandHandlers.Items()) {
        if (!SameText(entry.Command, word)) continue;
        if (!ListedInHelp(server, entry)) break;
        c.Reply.SetReply(214, "");
        c.Reply.Text() = entry.Description;   // none: the fill makes it "214 Ok"
        return;
    }
    c.Reply.SetReply(502, WithClientText(texts::kUnknownCommandHelp, UpperCase(word)));
}

}  // namespace

void CmdHELP(TCommand& ASender) {
    if (ASender.Params.empty())
        HelpList(ASender);
    else
        HelpOne(ASender, ASender.Params.front());
}

void CmdFEAT(TCommand& ASender) {
    auto& reply = ASender.Reply;
    reply.Clear();
    reply.ReplyFormat = TReplyFormat::rfIndentMidLines;
    reply.SetCode(211);
    reply.Text() = FeatureLines(ASender.Server(), ASender.Context.MlstFacts, ASender.Context.MSDOSDirStyle);
}

void CmdOPTS(TCommand& ASender) {
    const TFTPServer& server = ASender.Server();
    ASender.Reply.Clear();
    // Without a listing hook there is nothing whose facts could be selected.
    const bool mlst = !ASender.Params.empty() && SameText(ASender.Params.front(), "MLST");
    if (!(mlst && !server.Events.OnListDirectory) &&
        server.OPTSCommands.HandleCommand(ASender.Context, ASender.UnparsedParams)) {
        ASender.PerformReply = false;   // the sub-command has answered
        return;
    }
    ASender.Reply.SetReply(501, texts::kOptionNotRecognized);
}

void CmdOptsMLST(TCommand& ASender) {
    auto selected = ParseMlstOptions(ASender.Server(), ASender.UnparsedParams);
    if (!selected) {
        ASender.Reply.SetReply(501, Format(texts::kInvalidOptions, ASender.CommandHandler.Command.c_str()));
        return;
    }
    ASender.Context.MlstFacts = *selected;
    ASender.Reply.SetReply(200, MlstOptsText(*selected));
}

void CmdSYST(TCommand& ASender) {
    const TFTPServer& server = ASender.Server();
    const bool customWithoutId =
        server.DirFormat == TFTPDirFormat::ftpdfCustom && Trim(server.CustomSystID).empty();
    if (ASender.Context.SecurityOptions.DisableSYSTCommand || customWithoutId) {
        ASender.SetNotImplemented(550, ASender.CommandHandler.Command);
        return;
    }
    if (!ASender.LoginGate()) return;
    switch (server.DirFormat) {
        case TFTPDirFormat::ftpdfDOS:
        case TFTPDirFormat::ftpdfOSDependent: ASender.Reply.SetReply(215, texts::kSystWindows); break;
        case TFTPDirFormat::ftpdfCustom: ASender.Reply.SetReply(215, server.CustomSystID); break;
        default: ASender.Reply.SetReply(215, texts::kSystUnix); break;
    }
}

void CmdSTAT(TCommand& ASender) {
    auto& session = ASender.Context;
    const bool withPath = !ASender.Params.empty();
    if (!withPath && session.SecurityOptions.DisableSTATCommand) {
        ASender.SetNotImplemented(550, ASender.CommandHandler.Command);
        return;
    }
    if (!ASender.LoginGate()) return;
    const TDataChannel* channel = session.DataChannel.get();
    if (withPath && (!channel || channel->Stopped.load())) {
        StatPathListing(ASender);
        return;
    }
    // The status form: also what STAT gets while a transfer runs.
    auto& reply = ASender.Reply;
    reply.SetReply(211, "");
    const auto& onStat = ASender.Server().Events.OnStat;
    if (onStat) {
        reply.ReplyFormat = TReplyFormat::rfIndentMidLines;
        std::vector<std::string> info;
        onStat(session, info);
        for (size_t i = 0; i < info.size(); ++i)
            reply.AddLine(i == 0 ? TrimLeft(info[i]) : "     " + TrimLeft(info[i]));
    }
    reply.AddLine(texts::kEndOfStatus);
}

void CmdCLNT(TCommand& ASender) {
    const auto& onClientID = ASender.Server().Events.OnClientID;
    if (onClientID) onClientID(ASender.Context, ASender.UnparsedParams);
    // The reply is the entry's 200 "Noted." whatever the hook did.
}

void CmdAnswerUnknown(TCommand& ASender) { ASender.SendUnknownCommandReply(); }

void CmdPROT(TCommand& ASender) { ASender.SetNotImplemented(550, ASender.CommandHandler.Command); }

void CmdSSCN(TCommand& ASender) { ASender.SetNotImplemented(550, ASender.CommandHandler.Command); }

}  // namespace tessor::ftp
