// Transfer parameters (TYPE, STRU, MODE, OPTS MODE Z, REST, ALLO) and the
// commands that move files (RETR, STOR, STOU, APPE) or stop a move (ABOR).
#include <chrono>
#include <limits>

#include "ftp/command.h"
#include "ftp/command_handlers.h"
#include "ftp/data_channel.h"
#include "ftp/path_resolve.h"
#include "ftp/reply_texts.h"
#include "ftp/server.h"
#include "ftp/server_context.h"
#include "ftp/text_format.h"
#include "ftp/transfer.h"

namespace tessor::ftp {
namespace {

// Names tried by STOU before it gives up looking for a free one.
constexpr int kUniqueNameTries = 1000;

// A decimal integer that fits 32 bits, or `fallback`.
int32_t ToInt32(const std::string& text, int32_t fallback) {
    auto value = ParseInt(text);
    if (!value || *value < std::numeric_limits<int32_t>::min() || *value > std::numeric_limits<int32_t>::max())
        return fallback;
    return static_cast<int32_t>(*value);
}

// The single upper-cased character of a one-character parameter, or 0.
char SingleLetter(const TCommand& cmd) {
    if (cmd.UnparsedParams.size() != 1) return 0;
    return UpperCase(cmd.UnparsedParams)[0];
}

// A hook error answers 550 with its message at once, and the prepared data
// channel goes: the client has to set up a new one.
void RefuseWithHookError(TCommand& cmd, const std::exception& error) {
    cmd.Reply.SetReply(550, error.what());
    cmd.SendReply();
    DiscardDataChannel(cmd.Context);
}

void FillChannel(TDataChannel& channel, TDataOperation operation, std::unique_ptr<TStream> stream) {
    channel.Operation = operation;
    channel.DataStream = std::move(stream);
    channel.SuccessReply.SetReply(226, texts::kClosingDataConnection);
    channel.FailureReply.SetReply(426, texts::kDataConnectionClosedAbnormally);
}

// Positions a fresh upload stream: at the end for APPE; for STOR and STOU at the
// restart position, with the size reserved by ALLO applied beyond it.
void PositionUpload(TFTPServerContext& session, TStream& stream, bool append) {
    if (append) {
        stream.Seek(stream.Size());
        return;
    }
    const int64_t restart = session.RestartPos;
    session.RestartPos = 0;
    // Positioning first lets an upload stream take over the first bytes of
    // the target it resumes before anything else changes its size.
    stream.Seek(restart);
    const int64_t at = stream.Position();
    if (session.AlloSize > 0 && session.AlloSize > at) {
        stream.SetSize(session.AlloSize);
        stream.Seek(at);
    }
}

// OPTS MODE Z: the three-line status reply.
void ModeZStatus(TCommand& cmd) {
    cmd.Reply.SetReply(200, texts::kModeZEngine);
    cmd.Reply.AddLine(Format(texts::kModeZLevel, cmd.Context.ZLibLevel));
    cmd.Reply.AddLine(Format(texts::kModeZMethod, 8));
}

// OPTS MODE Z refusal: the sub-command line without its first word.
void ModeZRefusal(TCommand& cmd) {
    std::string rest = cmd.RawLine;
    Fetch(rest, ' ');
    cmd.Reply.SetReply(501, Format(texts::kInvalidOptions, TrimLeft(rest).c_str()));
}

}  // namespace

std::string UniqueUploadName(TFTPServerContext& session) {
    using namespace std::chrono;
    auto tick = static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    const auto& exists = session.Server().Events.OnFileExistCheck;
    std::string name;
    for (int tries = 0; tries < kUniqueNameTries; ++tries, ++tick) {
        name = Format("Temp%08X", static_cast<unsigned>(tick));
        if (!exists) break;
        bool found = false;
        exists(session, ResolveClientPath(session, name), found);
        if (!found) break;
    }
    return name;
}

void CmdTYPE(TCommand& ASender) {
    if (!ASender.LoginGate()) return;
    const char c = SingleLetter(ASender);
    if (!c) return;   // the generic 200 reply; nothing changes
    if (c == 'A') ASender.Context.DataType = TFTPDataType::ftASCII;
    if (c == 'I') ASender.Context.DataType = TFTPDataType::ftBinary;
    ASender.Reply.SetReply(200, Format(texts::kTypeSet, std::string(1, c).c_str()));
}

void CmdSTRU(TCommand& ASender) {
    if (!ASender.LoginGate()) return;
    const char c = SingleLetter(ASender);
    if (!c) return;
    if (c == 'F') ASender.Context.DataStructure = TFTPDataStructure::dsFile;
    if (c == 'R') ASender.Context.DataStructure = TFTPDataStructure::dsRecord;
    if (c == 'P') ASender.Context.DataStructure = TFTPDataStructure::dsPage;
    ASender.Reply.SetReply(200, Format(texts::kStructureSet, std::string(1, c).c_str()));
}

void CmdMODE(TCommand& ASender) {
    if (!ASender.LoginGate()) return;
    const char c = SingleLetter(ASender);
    if (!c) return;
    if (c == 'S') {
        ASender.Context.DataMode = TFTPDataMode::dmStream;
        ASender.Reply.SetReply(200, Format(texts::kModeSet, "S"));
    } else {
        // Deflate needs a compressor, which this engine does not have.
        ASender.Reply.SetReply(504, texts::kUnimplementedMode);
    }
}

void CmdOptsModeZ(TCommand& ASender) {
    TFTPServerContext& session = ASender.Context;
    std::string p = Trim(ASender.UnparsedParams);
    bool error = true, reset = true, first = true;
    for (;;) {
        const std::string keyword = Fetch(p, ' ');
        if (p.empty() && first) return ModeZRefusal(ASender);
        const std::string value = Fetch(p, ' ');
        const bool known = SameText(keyword, "ENGINE") || SameText(keyword, "LEVEL") ||
                           SameText(keyword, "METHOD") || SameText(keyword, "BLOCKSIZE") ||
                           SameText(keyword, "EXTRA");
        if (first && Trim(p).empty() && !known) return ModeZRefusal(ASender);
        if (SameText(keyword, "ENGINE")) {
            error = false;
        } else if (SameText(keyword, "LEVEL")) {
            auto level = ParseInt(value);
            if (level && *level >= 0 && *level <= 7) {
                session.ZLibLevel = static_cast<int>(*level);
                error = false;
                reset = false;
            }
        } else if (SameText(keyword, "METHOD") || SameText(keyword, "BLOCKSIZE")) {
            if (ParseInt(value)) error = false;
        } else if (SameText(keyword, "EXTRA")) {
            if (SameText(value, "ON") || SameText(value, "OFF")) error = false;
        }
        first = false;
        if (p.empty()) {
            if (error) return ModeZRefusal(ASender);
            if (reset) session.ZLibLevel = 7;
            return ModeZStatus(ASender);
        }
    }
}

void CmdREST(TCommand& ASender) {
    if (!ASender.LoginGate()) return;
    auto value = ParseInt(Trim(ASender.UnparsedParams));
    ASender.Context.RestartPos = value ? *value : 0;
    ASender.Reply.SetReply(350, texts::kPendingFurtherInfo);
}

void CmdALLO(TCommand& ASender) {
    if (!ASender.LoginGate()) return;
    const std::string u = UpperCase(ASender.UnparsedParams);
    std::string value;
    if (u.size() == 1) {
        value = u;
    } else if (u.size() >= 2 && u[0] == 'R' && u[1] == ' ') {
        value = u.substr(2);
    } else {
        ASender.Reply.SetReply(504, texts::kNotImplementedForParam);
        return;
    }
    ASender.Context.AlloSize = ToInt32(value, 0);
    ASender.Reply.SetReply(200, Format(texts::kCommandSuccessful, "ALLO"));
}

void CmdRETR(TCommand& ASender) {
    TFTPServerContext& session = ASender.Context;
    if (!ASender.LoginGate()) return;
    if (session.DataPortDenied || !session.DataChannel) {
        ASender.Reply.SetReply(425, texts::kCantOpenDataConnection);
        return;
    }
    const std::string path = ResolveClientPath(session, ASender.UnparsedParams);
    const auto& hook = session.Server().Events.OnRetrieveFile;
    if (!hook) return ASender.SetNotImplemented(550, ASender.CommandHandler.Command);

    std::unique_ptr<TStream> stream;
    try {
        hook(session, path, stream);
        if (stream) {
            stream->Seek(session.RestartPos);
            session.RestartPos = 0;
        }
    } catch (const std::exception& error) {
        return RefuseWithHookError(ASender, error);
    }
    if (!stream) {
        ASender.Reply.SetReply(550, texts::kLocalError);   // the channel stays for the next command
        return;
    }
    FillChannel(*session.DataChannel, TDataOperation::Retrieve, std::move(stream));
    ASender.Reply.SetReply(150, texts::kFileStatusOk);
    ASender.SendReply();
    RunDataTransfer(ASender);
}

void CmdSTOR(TCommand& ASender) {
    TFTPServerContext& session = ASender.Context;
    if (!ASender.LoginGate()) return;
    if (!session.DataChannel) {
        ASender.Reply.SetReply(425, texts::kCantOpenDataConnection);
        return;
    }
    const std::string word = UpperCase(ASender.CommandHandler.Command);
    const bool unique = word == "STOU", append = word == "APPE";
    std::string name = ASender.UnparsedParams;
    TReplyFTP preliminary(150, texts::kFileStatusOk);
    if (unique) {
        name = UniqueUploadName(session);
        preliminary.SetReply(150, Format(texts::kStouFile, name.c_str()));
    }
    const std::string path = ResolveClientPath(session, name);
    const auto& hook = session.Server().Events.OnStoreFile;
    if (!hook) return ASender.SetNotImplemented(550, ASender.CommandHandler.Command);

    std::unique_ptr<TStream> stream;
    try {
        hook(session, path, append, stream);
    } catch (const std::exception& error) {
        return RefuseWithHookError(ASender, error);
    }
    if (!stream) {
        ASender.Reply.SetReply(550, texts::kLocalError);
        return;
    }
    // The stream is positioned before the preliminary reply: an upload that
    // cannot resume where REST asked is refused while nothing has started.
    try {
        PositionUpload(session, *stream, append);
    } catch (const std::exception& error) {
        stream.reset();
        ASender.Reply.SetReply(550, error.what());
        return;
    }
    FillChannel(*session.DataChannel, TDataOperation::Store, std::move(stream));
    ASender.Reply = preliminary;
    ASender.SendReply();
    RunDataTransfer(ASender);
}

void CmdABOR(TCommand& ASender) {
    TFTPServerContext& session = ASender.Context;
    if (!ASender.LoginGate()) return;
    TDataChannel* channel = session.DataChannel.get();
    if (!channel || channel->Stopped.load()) {
        ASender.Reply.SetReply(226, Format(texts::kCommandSuccessful, "ABOR"));
        return;
    }
    channel->SuccessReply.SetReply(426, texts::kDataConnectionClosedAbnormally);
    channel->FailureReply.SetReply(426, texts::kDataConnectionClosedAbnormally);
    if (session.TransferRunning)
        channel->Stop();   // the running transfer finds its connection closed and releases the channel
    else
        DiscardDataChannel(session);
    ASender.Reply.SetReply(226, texts::kClosingDataConnection);
}

}  // namespace tessor::ftp
