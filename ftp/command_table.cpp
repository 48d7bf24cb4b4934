// The four command tables of the engine, in their matching order.
#include "ftp/command_handlers.h"
#include "ftp/reply_texts.h"
#include "ftp/server.h"
#include "ftp/text_format.h"

namespace tessor::ftp {
namespace {

// One table row in compact form, turned into a TCommandHandler by MakeEntry; a null Listed keeps
// the entry always listed in HELP.
struct Entry {
    const char* Command;
    TCommandEvent Handler;
    int ExceptionCode;
    const char* Help;                          // nullptr: no help text
    bool (*Listed)(const TFTPServer&) = nullptr;
};

// HELP only hides these entries: HandleCommand checks Enabled, not ListedInHelp, so the commands
// still run when a client sends them.
bool Never(const TFTPServer&) { return false; }   // TLS-only entries: this engine has no TLS
// Each of these lists an entry in HELP only while the matching hook on the server's Events is set.
bool HasFileSize(const TFTPServer& s) { return bool(s.Events.OnGetFileSize); }
bool HasFileDate(const TFTPServer& s) { return bool(s.Events.OnGetFileDate); }
bool HasSetModified(const TFTPServer& s) { return bool(s.Events.OnSetModifiedTime); }
bool HasCRC(const TFTPServer& s) { return bool(s.Events.OnCRCFile); }
bool HasCombine(const TFTPServer& s) { return bool(s.Events.OnCombineFiles); }

// Every field not in Entry keeps its default: NormalReply 200 with empty text, parameters parsed
// at blanks, enabled, no disconnect. Description gets a line only when Help is given.
TCommandHandler MakeEntry(const Entry& e) {
    TCommandHandler h;
    h.Command = e.Command;
    h.OnCommand = e.Handler;
    h.ExceptionCode = e.ExceptionCode;
    if (e.Help) h.Description.push_back(e.Help);
    h.ListedInHelp = e.Listed;
    return h;
}

// Entries without a handler that always answer 502 with the not-implemented text.
TCommandHandler Unimplemented(const char* command, const char* help, const char* superScript) {
    TCommandHandler h;
    h.Command = command;
    // With no OnCommand, RunCommand sends this 502 reply unchanged for every use of the command.
    h.NormalReply = TReplyFTP(502, Format(texts::kNotImplemented, command));
    h.Description.push_back(help);
    h.HelpSuperScript = superScript;
    return h;
}

}  // namespace

// Add appends, so the order of the calls below is the matching order within each table. Add
// returns a reference into the vector, which is used for tweaks at once; a later Add may move the
// elements, so the reference must not be kept past it.
void TFTPServer::BuildCommandTables() {
    auto& t = CommandHandlers;
    t.Add(MakeEntry({"USER", CmdUSER, 0, "Syntax: USER <sp> username"}));
    t.Add(MakeEntry({"PASS", CmdPASS, 0, "Syntax: PASS <sp> password"}));
    t.Add(Unimplemented("ACCT", "ACCT        (specify account); unimplemented.", "*"));
    t.Add(MakeEntry({"CWD", CmdCWD, 550, "Syntax: CWD [ <sp> directory-name ]"}));
    t.Add(MakeEntry({"CDUP", CmdCDUP, 550, "Syntax: CDUP (change to parent directory)"}));
    // SMNT: a 502 code deserves the not-implemented text, not a success text.
    t.Add(Unimplemented("SMNT", "SMNT        (structure mount); unimplemented.", ""));
    {
        auto& quit = t.Add(MakeEntry({"QUIT", CmdQUIT, 0, "Syntax: QUIT (terminate service)"}));
        // The preset 221 reply goes out after CmdQUIT runs, and Disconnect makes RunCommand close
        // the control connection once it is sent.
        quit.NormalReply = TReplyFTP(221, texts::kGoodbye);
        quit.Disconnect = true;
    }
    t.Add(MakeEntry({"REIN", CmdREIN, 0, "Syntax: REIN (reinitialize server state)"}));
    t.Add(MakeEntry({"PORT", CmdPORT, 0, "Syntax: PORT <sp> b0, b1, b2, b3, b4"}));
    t.Add(MakeEntry({"PASV", CmdPASV, 0, "Syntax: PASV (set server in passive mode)"}));
    // Another spelling served by CmdPASV; it has no help text, and HelpVisible is turned off for
    // it.
    t.Add(MakeEntry({"P@SW", CmdPASV, 0, nullptr})).HelpVisible = false;
    t.Add(MakeEntry({"TYPE", CmdTYPE, 0, "Syntax: TYPE <sp> [ A | E | I | L ]"}));
    t.Add(MakeEntry({"STRU", CmdSTRU, 0, "Syntax: STRU (specify file structure)"}));
    // The third field is the exception code for errors thrown by the handler; 0 falls back to the
    // server's ExceptionReply.
    t.Add(MakeEntry({"MODE", CmdMODE, 501, "Syntax: MODE (specify transfer mode)"}));
    t.Add(MakeEntry({"RETR", CmdRETR, 550, "Syntax: RETR <sp> file-name"}));
    // STOR, STOU and APPE share CmdSTOR, which tells them apart by the command word. APPE differs
    // from the other two in its exception code, 550 instead of 551.
    t.Add(MakeEntry({"STOR", CmdSTOR, 551, "Syntax: STOR <sp> file-name"}));
    t.Add(MakeEntry({"STOU", CmdSTOR, 551, "Syntax: STOU <sp> file-name"}));
    t.Add(MakeEntry({"APPE", CmdSTOR, 550, "Syntax: APPE <sp> file-name"}));
    t.Add(MakeEntry({"ALLO", CmdALLO, 550, "Syntax: ALLO allocate storage (vacuously)"}));
    t.Add(MakeEntry({"REST", CmdREST, 550, "Syntax: REST (restart command)"}));
    t.Add(MakeEntry({"RNFR", CmdRNFR, 550, "Syntax: RNFR <sp> file-name"}));
    t.Add(MakeEntry({"RNTO", CmdRNTO, 550, "Syntax: RNTO <sp> file-name"}));
    t.Add(MakeEntry({"ABOR", CmdABOR, 550, "Syntax: ABOR (abort operation)"}));
    t.Add(MakeEntry({"DELE", CmdDELE, 550, "Syntax: DELE <sp> file-name"}));
    t.Add(MakeEntry({"RMD", CmdRMD, 550, "Syntax: RMD <sp> path-name"}));
    t.Add(MakeEntry({"MKD", CmdMKD, 550, "Syntax: MKD <sp> path-name"}));
    t.Add(MakeEntry({"PWD", CmdPWD, 550, "Syntax: PWD (return current directory)"}));
    t.Add(MakeEntry({"LIST", CmdLIST, 450, "Syntax: LIST [ <sp> path-name ]"}));
    t.Add(MakeEntry({"NLST", CmdLIST, 450, "Syntax: NLST [ <sp> path-name ]"}));
    t.Add(MakeEntry({"SITE", CmdSITE, 501, nullptr}));
    t.Add(MakeEntry({"SYST", CmdSYST, 501, "Syntax: SYST (get type of operating system)"}));
    t.Add(MakeEntry({"STAT", CmdSTAT, 450, "Syntax: STAT [ <sp> path-name ]"}));
    {
        // NOOP has no handler, so RunCommand sends its 200 NormalReply as it stands.
        TCommandHandler noop;
        noop.Command = "NOOP";
        noop.NormalReply = TReplyFTP(200, Format(texts::kCommandSuccessful, "NOOP"));
        noop.ExceptionCode = 550;
        noop.Description.push_back("Syntax: NOOP");
        t.Add(std::move(noop));
    }
    // The X-forms reuse the plain handlers but carry their own exception codes; for example, XMKD
    // has 551 where MKD has 550.
    t.Add(MakeEntry({"XMKD", CmdMKD, 551, "Syntax: XMKD <sp> path-name"}));
    t.Add(MakeEntry({"XCWD", CmdCWD, 550, "Syntax: XCWD [ <sp> directory-name ]"}));
    t.Add(MakeEntry({"XRMD", CmdRMD, 551, "Syntax: XRMD <sp> path-name"}));
    t.Add(MakeEntry({"XPWD", CmdPWD, 502, "Syntax: PWD (return current directory)"}));
    t.Add(MakeEntry({"XCUP", CmdCDUP, 551, "Syntax: XCUP (change to parent directory)"}));
    // RunCommand copies this NormalReply into the command's Reply before CmdFEAT runs, so the
    // reply starts out with this format.
    t.Add(MakeEntry({"FEAT", CmdFEAT, 501, "Syntax: FEAT (returns feature list)"})).NormalReply.ReplyFormat =
        TReplyFormat::rfIndentMidLines;
    t.Add(MakeEntry({"OPTS", CmdOPTS, 501, "Syntax: OPTS <sp> command [<sp> options]"}));
    t.Add(MakeEntry({"SIZE", CmdSIZE, 550, "Syntax: SIZE <sp> path-name", HasFileSize}));
    t.Add(MakeEntry({"EPSV", CmdEPSV, 501, "Syntax: EPSV (returns port |||port|)"}));
    t.Add(MakeEntry({"EPRT", CmdEPRT, 501, "Syntax: EPRT <sp> |proto|addr|port|"}));
    t.Add(MakeEntry({"MDTM", CmdMDTM, 550, "Syntax: MDTM <sp> path-name", HasFileDate}));
    // The security entries answer through CmdAnswerUnknown, CmdPROT or CmdSSCN, and are kept out
    // of HELP by Never.
    t.Add(MakeEntry({"AUTH", CmdAnswerUnknown, 501, "Syntax: AUTH <sp> mechanism-name", Never}));
    t.Add(MakeEntry({"PBSZ", CmdAnswerUnknown, 501, "Syntax: PBSZ <sp> protection buffer size", Never}));
    t.Add(MakeEntry({"PROT", CmdPROT, 501, "Syntax: PROT <sp> protection code", Never}));
    t.Add(MakeEntry({"CCC", CmdAnswerUnknown, 0, "Syntax: CCC (clear command channel)", Never}));
    t.Add(MakeEntry({"MIC", CmdAnswerUnknown, 0, "MIC         (integrity protected command); unimplemented.", Never}));
    t.Add(MakeEntry({"CONF", CmdAnswerUnknown, 0, "CONF        (confidentiality protected command); unimplemented.", Never}));
    t.Add(MakeEntry({"ENC", CmdAnswerUnknown, 0, "ENC         (privacy protected command); unimplemented.", Never}));
    t.Add(MakeEntry({"MLSD", CmdMLSD, 550, "Syntax: MLSD [ <sp> path-name ]"}));
    t.Add(MakeEntry({"MLST", CmdMLST, 550, "Syntax: MLST [ <sp> path-name ]"})).NormalReply.ReplyFormat =
        TReplyFormat::rfIndentMidLines;
    t.Add(MakeEntry({"MFMT", CmdMFMT, 550, "Syntax: MFMT [ATime] [Path-name]<CRLF>", HasSetModified}));
    t.Add(MakeEntry({"MFCT", CmdMFCT, 550, "Syntax: MFCT [ATime] [Path-name]"}));
    t.Add(MakeEntry({"MFF", CmdMFF, 550, "Syntax: MFF [ mff-facts ] SP path-name", HasSetModified}));
    t.Add(MakeEntry({"MD5", CmdMD5, 504, "Syntax: MD5 [Pathname]", HasCRC}));
    t.Add(MakeEntry({"MMD5", CmdMMD5, 504, "Syntax: MMD5 [Filepath1], [Filepath2] [...]", HasCRC}));
    t.Add(MakeEntry({"XCRC", CmdXCRC, 550, "Syntax: XCRC \"[file-name]\" [start] [finish]", HasCRC}));
    t.Add(MakeEntry({"COMB", CmdCOMB, 550, "Syntax: COMB \"[file-name]\" [start] [finish]", HasCombine}));
    t.Add(MakeEntry({"SSCN", CmdSSCN, 550, "Syntax: SSCN [ON|OFF]", Never}));
    t.Add(MakeEntry({"CPSV", CmdAnswerUnknown, 0, "Syntax: CPSV (set server in passive mode with SSL Connect)", Never}));
    t.Add(MakeEntry({"XMD5", CmdXMD5, 550, "Syntax: XMD5 \"[filename]\" [start] [finish]", HasCRC}));
    // The preset 200 reply is what CLNT answers unless CmdCLNT sets another.
    t.Add(MakeEntry({"CLNT", CmdCLNT, 550, "Syntax: CLNT<space><clientname>"})).NormalReply =
        TReplyFTP(200, texts::kNoted);
    t.Add(MakeEntry({"SPSV", CmdSPSV, 0, "Syntax: SPSV (set server in passive mode)"}));
    t.Add(Unimplemented("MLFL", "MLFL        (mail file); unimplemented.", "*"));
    t.Add(Unimplemented("MAIL", "MAIL        (mail to user); unimplemented.", "*"));
    t.Add(Unimplemented("MSND", "MSND        (mail send to terminal); unimplemented.", "*"));
    t.Add(Unimplemented("MSOM", "MSOM        (mail send to terminal or mailbox); unimplemented.", "*"));
    t.Add(Unimplemented("MSAM", "MSAM        (mail send to terminal and mailbox); unimplemented.", "*"));
    t.Add(Unimplemented("MRSQ", "MRSQ        (mail recipient scheme question); unimplemented.", "*"));
    t.Add(Unimplemented("MRCP", "MRCP        (mail recipient); unimplemented.", "*"));
    // HELP starts from a 214 reply with no text, which CmdHELP can extend.
    t.Add(MakeEntry({"HELP", CmdHELP, 0, "Syntax: HELP [ <sp> <string> ]"})).NormalReply = TReplyFTP(214, "");

    // A separate table holding only ABOR and STAT, with the same handlers and exception codes as
    // the main entries but no help text.
    TransferCommands.Add(MakeEntry({"ABOR", CmdABOR, 550, nullptr}));
    TransferCommands.Add(MakeEntry({"STAT", CmdSTAT, 450, nullptr}));

    // SITE sub-commands: ZONE and UTIME answer handler errors with 530, the rest with 501.
    auto& s = SITECommands;
    s.Add(MakeEntry({"HELP", CmdSiteHELP, 501, nullptr}));
    s.Add(MakeEntry({"ATTRIB", CmdSiteATTRIB, 501, nullptr}));
    s.Add(MakeEntry({"UMASK", CmdSiteUMASK, 501, nullptr}));
    s.Add(MakeEntry({"CHMOD", CmdSiteCHMOD, 501, nullptr}));
    s.Add(MakeEntry({"CHOWN", CmdSiteCHOWN, 501, nullptr}));
    s.Add(MakeEntry({"CHGRP", CmdSiteCHGRP, 501, nullptr}));
    s.Add(MakeEntry({"DIRSTYLE", CmdSiteDIRSTYLE, 501, nullptr}));
    s.Add(MakeEntry({"ZONE", CmdSiteZONE, 530, nullptr}));
    s.Add(MakeEntry({"UTIME", CmdSiteUTIME, 530, nullptr})).NormalReply = TReplyFTP(200, texts::kDateTimeChanged);

    OPTSCommands.Add(MakeEntry({"MLST", CmdOptsMLST, 501, nullptr}));
    // The word here is "MODE Z", with a space. Matches needs the whole of it plus a blank, so
    // "MODE Z LEVEL 5" gives params "LEVEL 5", while "MODE ZX" does not match.
    OPTSCommands.Add(MakeEntry({"MODE Z", CmdOptsModeZ, 501, nullptr}));
}

}  // namespace tessor::ftp
