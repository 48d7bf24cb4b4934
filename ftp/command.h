// Command tables: TCommandHandler entries, the received TCommand, matching and
// running one line against a table.
#pragma once
#include <string>
#include <vector>

#include "ftp/reply.h"

namespace tessor::ftp {

class TFTPServerContext;
class TFTPServer;
struct TCommand;
using TCommandEvent = void (*)(TCommand& ASender);

struct TCommandHandler {
    std::string Command;
    char CmdDelimiter = ' ';
    char ParamDelimiter = ' ';
    bool ParseParams = true;
    bool Enabled = true;
    TReplyFTP NormalReply{200, ""};
    int ExceptionCode = 0;          // 0: the engine's ExceptionReply (500)
    bool Disconnect = false;
    std::vector<std::string> Description;
    std::string HelpSuperScript;
    bool HelpVisible = true;
    TCommandEvent OnCommand = nullptr;
    // Whether HELP lists the entry given the engine's hooks; null: always.
    bool (*ListedInHelp)(const TFTPServer& server) = nullptr;

    // Whole line equal to Command, or Command + CmdDelimiter as its start
    // (case-insensitive). On a match `params` gets the rest of the line, unchanged.
    bool Matches(const std::string& line, std::string& params) const;
};

// A received command, alive while its line is processed.
struct TCommand {
    TCommand(const TCommandHandler& handler, TFTPServerContext& context, std::string rawLine, std::string params);

    const TCommandHandler& CommandHandler;
    TFTPServerContext& Context;
    std::string RawLine;
    std::string UnparsedParams;            // everything after the word and one delimiter
    std::vector<std::string> Params;       // UnparsedParams cut at blanks, empty pieces dropped
    TReplyFTP Reply;
    bool Disconnect = false;
    bool PerformReply = true;

    TFTPServer& Server() const;
    // Sends Reply now (after the empty-text fill) and clears PerformReply.
    void SendReply();
    // Answers as for an unknown command, built from this command's raw line,
    // and suppresses the command's own reply.
    void SendUnknownCommandReply();
    // Sets Reply to `code` with the not-implemented text for `word`.
    void SetNotImplemented(int code, const std::string& word);
    // The login gate: false (and Reply = 530 "Not logged in.") when not authenticated.
    bool LoginGate();
};

class TCommandHandlers {
public:
    TCommandHandler& Add(TCommandHandler handler);
    const std::vector<TCommandHandler>& Items() const { return items_; }
    std::vector<TCommandHandler>& Items() { return items_; }
    const TCommandHandler* Find(const std::string& command) const;   // case-insensitive

    // Matches `line` against the entries in order and runs the first match.
    // Returns false when nothing matched (the caller answers as unknown).
    bool HandleCommand(TFTPServerContext& context, const std::string& line) const;

private:
    std::vector<TCommandHandler> items_;
};

// Runs one matched entry: normal reply, handler, failure rule, send, close.
void RunCommand(const TCommandHandler& handler, TFTPServerContext& context,
                const std::string& rawLine, const std::string& params);

// The unknown-command reply for a line: 500 "'%s': command not understood."
// with the first word upper-cased; code 0 stands for 500.
TReplyFTP UnknownCommandReply(const std::string& line, int code = 500);

// An error whose message is sent to the client under the entry's exception code.
struct TFTPError : std::exception {
    explicit TFTPError(std::string message) : Message(std::move(message)) {}
    const char* what() const noexcept override { return Message.c_str(); }
    std::string Message;
};

}  // namespace tessor::ftp
