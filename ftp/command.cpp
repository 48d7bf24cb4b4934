// Command matching and the run of one matched entry: normal reply, handler,
// failure rule, send, close.
#include "ftp/command.h"

#include <algorithm>

#include "ftp/reply_texts.h"
#include "ftp/server.h"
#include "ftp/server_context.h"
#include "ftp/text_format.h"

namespace tessor::ftp {
namespace {

// Cuts the text at each delimiter and keeps only non-empty pieces, so repeated, leading or
// trailing delimiters add nothing: "a  b " gives {"a", "b"}. The loop runs while start <= size so
// that the piece after the last delimiter is taken; an empty text gives no pieces.
std::vector<std::string> SplitParams(const std::string& text, char delimiter) {
    std::vector<std::string> params;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(delimiter, start);
        if (end == std::string::npos) end = text.size();
        if (end > start) params.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return params;
}

}  // namespace

// An exact match leaves params empty. Otherwise the character right after the word must be
// CmdDelimiter, so "STORE x" does not match STOR. For Command "MODE Z", the line "mode z LEVEL 5"
// gives params "LEVEL 5", with the delimiter itself dropped.
bool TCommandHandler::Matches(const std::string& line, std::string& params) const {
    if (SameText(line, Command)) {
        params.clear();
        return true;
    }
    const size_t n = Command.size();
    if (line.size() > n && StartsWithText(line, Command) &&
        SameText(std::string_view(line).substr(n, 1), std::string_view(&CmdDelimiter, 1))) {
        params = line.substr(n + 1);
        return true;
    }
    return false;
}

TCommand::TCommand(const TCommandHandler& handler, TFTPServerContext& context, std::string rawLine, std::string params)
    : CommandHandler(handler), Context(context), RawLine(std::move(rawLine)), UnparsedParams(std::move(params)) {
    // Params is filled only for entries with ParseParams. The entry's Disconnect is copied so that
    // a handler can change it for this one command without touching the table.
    if (handler.ParseParams) Params = SplitParams(UnparsedParams, handler.ParamDelimiter);
    Disconnect = handler.Disconnect;
}

TFTPServer& TCommand::Server() const { return Context.Server(); }

void TCommand::SendReply() {
    Reply.FillEmptyText();
    // Clearing PerformReply keeps RunCommand from sending a second reply, and tells its error path
    // that the client already has an answer.
    PerformReply = false;
    Context.Connection().Write(Reply.FormatWire());
}

void TCommand::SendUnknownCommandReply() {
    PerformReply = false;
    Context.Connection().Write(UnknownCommandReply(RawLine, Server().ReplyUnknownCommand.Code()).FormatWire());
}

void TCommand::SetNotImplemented(int code, const std::string& word) {
    Reply.SetReply(code, WithClientText(texts::kNotImplemented, word));
}

bool TCommand::LoginGate() {
    if (Context.Authenticated) return true;
    Reply.SetReply(530, texts::kNotLoggedIn);
    return false;
}

TCommandHandler& TCommandHandlers::Add(TCommandHandler handler) {
    items_.push_back(std::move(handler));
    return items_.back();
}

const TCommandHandler* TCommandHandlers::Find(const std::string& command) const {
    for (const auto& item : items_)
        if (SameText(item.Command, command)) return &item;
    return nullptr;
}

// Entries are tried in table order and the first enabled match wins; a disabled entry is skipped,
// so a later entry may still take the line.
bool TCommandHandlers::HandleCommand(TFTPServerContext& context, const std::string& line) const {
    std::string params;
    for (const auto& item : items_) {
        if (!item.Enabled || !item.Matches(line, params)) continue;
        RunCommand(item, context, line, params);
        return true;
    }
    return false;
}

void RunCommand(const TCommandHandler& handler, TFTPServerContext& context, const std::string& rawLine,
                const std::string& params) {
    TCommand command(handler, context, rawLine, params);
    // A nonzero NormalReply is in place before the handler runs, so the handler only changes what
    // differs. A handler that leaves the code at 0 gets NormalReply back afterwards.
    if (handler.NormalReply.Code() != 0) command.Reply = handler.NormalReply;
    try {
        if (handler.OnCommand) handler.OnCommand(command);
        if (command.Reply.Code() == 0) command.Reply = handler.NormalReply;
        if (command.PerformReply) command.SendReply();
    } catch (const TConnectionClosed&) {
        throw;   // the control connection is gone: the session ends
    } catch (const std::exception& error) {
        // Once the reply has gone out nothing more can be said: the error ends the session.
        if (!command.PerformReply) throw;
        const TFTPServer& server = context.Server();
        // Any lines the handler added are dropped. The code comes from the entry, else from the
        // server's ExceptionReply, else 500, and the text is always the error message.
        command.Reply.Clear();
        if (handler.ExceptionCode != 0)
            command.Reply.SetCode(handler.ExceptionCode);
        else
            command.Reply = server.ExceptionReply;
        if (command.Reply.Code() == 0) command.Reply.SetCode(500);
        command.Reply.SetText(error.what());
        command.SendReply();
    }
    // Reached after either a normal or an error reply, so an entry marked Disconnect closes even
    // when its handler failed.
    if (command.Disconnect) context.Connection().Close();
}

TReplyFTP UnknownCommandReply(const std::string& line, int code) {
    // The first word is shown upper-cased, the rest of the line as sent.
    const size_t wordEnd = std::min(line.find_first_of(" \t"), line.size());
    // find_first_of gives npos when there is no blank, and min clamps it to the line length; "xyz
    // foo" is shown as "XYZ  foo".
    const std::string shown = UpperCase(std::string_view(line).substr(0, wordEnd)) + line.substr(wordEnd);
    TReplyFTP reply(code ? code : 500, "");
    reply.AddLine(WithClientText(texts::kCommandNotUnderstood, shown));
    return reply;
}

}  // namespace tessor::ftp
