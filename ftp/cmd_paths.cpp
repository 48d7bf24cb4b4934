// Folders and files: CWD, CDUP, PWD, MKD, RMD, DELE, RNFR, RNTO, SIZE and the
// time commands. The engine resolves the path and leaves the disk to the hooks;
// a hook refuses by throwing, which the dispatcher answers with the entry's code.
#include <string>

#include "ftp/command.h"
#include "ftp/command_handlers.h"
#include "ftp/path_resolve.h"
#include "ftp/reply_texts.h"
#include "ftp/server.h"
#include "ftp/server_context.h"
#include "ftp/text_format.h"

namespace tessor::ftp {
namespace {

// Longest current directory a session may build up. Every CWD can add a whole
// command line to it; beyond this no disk path could be formed from it anyway.
constexpr size_t kMaxCurrentDirLength = 4096;

TFTPPathProcessing Mode(const TCommand& cmd) { return cmd.Server().PathProcessing; }

const TFTPServerEvents& Events(const TCommand& cmd) { return cmd.Server().Events; }

std::string WorkingDirectoryText(const std::string& dir) { return Format(texts::kWorkingDirectory, dir.c_str()); }

// The hook may change the directory; the session takes what it leaves.
void ChangeDirectory(TCommand& cmd, std::string dir) {
    if (dir.size() > kMaxCurrentDirLength) throw TFTPError(texts::kPathTooLong);
    Events(cmd).OnChangeDirectory(cmd.Context, dir);
    if (dir.size() > kMaxCurrentDirLength) throw TFTPError(texts::kPathTooLong);
    cmd.Context.CurrentDir = std::move(dir);
}

}  // namespace

void CmdCWD(TCommand& ASender) {
    TFTPServerContext& session = ASender.Context;
    if (!ASender.LoginGate()) return;
    std::string p = StripTrailingSeparator(ASender.UnparsedParams, Mode(ASender));
    if (!Events(ASender).OnChangeDirectory) return ASender.SetNotImplemented(550, ASender.CommandHandler.Command);
    if (p == "..")
        p = ParentDirToken(session);
    else if (p == ".")
        p = session.CurrentDir;
    p = CollapseDoubledSeparators(ResolveClientPath(session, p));
    ChangeDirectory(ASender, std::move(p));
    ASender.Reply.SetReply(250, Format(texts::kCommandSuccessful, ASender.CommandHandler.Command.c_str()));
}

void CmdCDUP(TCommand& ASender) {
    TFTPServerContext& session = ASender.Context;
    if (!ASender.LoginGate()) return;
    std::string p = ResolveClientPath(session, ParentDirToken(session));
    if (!Events(ASender).OnChangeDirectory) return ASender.SetNotImplemented(550, ASender.CommandHandler.Command);
    ChangeDirectory(ASender, std::move(p));
    ASender.Reply.SetReply(250, WorkingDirectoryText(session.CurrentDir));
}

void CmdPWD(TCommand& ASender) {
    if (!ASender.LoginGate()) return;
    ASender.Reply.SetReply(257, WorkingDirectoryText(ASender.Context.CurrentDir));
}

void CmdMKD(TCommand& ASender) {
    TFTPServerContext& session = ASender.Context;
    if (!ASender.LoginGate()) return;
    std::string p = ResolveClientPath(session, StripTrailingSeparator(ASender.UnparsedParams, Mode(ASender)));
    // Without the hook no folder can be made; saying "done" would be untrue.
    if (!Events(ASender).OnMakeDirectory) return ASender.SetNotImplemented(550, ASender.CommandHandler.Command);
    Events(ASender).OnMakeDirectory(session, p);
    ASender.Reply.SetReply(257, texts::kFileActionOk);
}

void CmdRMD(TCommand& ASender) {
    TFTPServerContext& session = ASender.Context;
    if (!ASender.LoginGate()) return;
    std::string p = ResolveClientPath(session, StripTrailingSeparator(ASender.UnparsedParams, Mode(ASender)));
    if (!Events(ASender).OnRemoveDirectory) return ASender.SetNotImplemented(550, ASender.CommandHandler.Command);
    Events(ASender).OnRemoveDirectory(session, p);
    ASender.Reply.SetReply(250, texts::kFileActionOk);
}

void CmdDELE(TCommand& ASender) {
    TFTPServerContext& session = ASender.Context;
    if (!session.Authenticated) {
        ASender.Reply.SetReply(550, texts::kFileActionNotTaken);
        return;
    }
    if (!Events(ASender).OnDeleteFile) return ASender.SetNotImplemented(550, ASender.CommandHandler.Command);
    Events(ASender).OnDeleteFile(session, ResolveClientPath(session, ASender.UnparsedParams));
    ASender.Reply.SetReply(250, texts::kFileActionOk);
}

void CmdRNFR(TCommand& ASender) {
    TFTPServerContext& session = ASender.Context;
    if (!ASender.LoginGate()) return;
    if (!Events(ASender).OnRenameFile) return ASender.SetNotImplemented(550, ASender.CommandHandler.Command);
    ASender.Reply.SetReply(350, texts::kPendingFurtherInfo);
    session.RenameFrom = ResolveClientPath(session, ASender.UnparsedParams);
}

void CmdRNTO(TCommand& ASender) {
    TFTPServerContext& session = ASender.Context;
    if (!ASender.LoginGate()) return;
    if (!Events(ASender).OnRenameFile) return ASender.SetNotImplemented(550, ASender.CommandHandler.Command);
    // Whatever RenameFrom holds goes to the hook, empty or from an earlier rename.
    Events(ASender).OnRenameFile(session, session.RenameFrom, ResolveClientPath(session, ASender.UnparsedParams));
    ASender.Reply.SetCode(250);   // the default text of the class
}

void CmdSIZE(TCommand& ASender) {
    TFTPServerContext& session = ASender.Context;
    if (!ASender.LoginGate()) return;
    if (!Events(ASender).OnGetFileSize) return ASender.SendUnknownCommandReply();
    int64_t size = -1;
    Events(ASender).OnGetFileSize(session, ResolveClientPath(session, ASender.UnparsedParams), size);
    if (size < 0)
        ASender.Reply.SetReply(550, texts::kLocalError);
    else
        ASender.Reply.SetReply(213, std::to_string(size));
}

// The time commands exist only for date hooks, which this engine's host does
// not provide: MDTM and MFF are unknown whether logged in or not, MFMT and MFCT
// pass the login gate first.
void CmdMDTM(TCommand& ASender) { ASender.SendUnknownCommandReply(); }

void CmdMFF(TCommand& ASender) { ASender.SendUnknownCommandReply(); }

void CmdMFMT(TCommand& ASender) {
    if (!ASender.LoginGate()) return;
    ASender.SendUnknownCommandReply();
}

void CmdMFCT(TCommand& ASender) {
    if (!ASender.LoginGate()) return;
    ASender.SendUnknownCommandReply();
}

}  // namespace tessor::ftp
