// Checksum commands (XCRC, XMD5, MD5, MMD5) and COMB. The engine computes the
// sums itself over a stream the host hands it through OnCRCFile; joining files
// is left to the host's OnCombineFiles.
#include <memory>

#include "ftp/checksum.h"
#include "ftp/command.h"
#include "ftp/command_handlers.h"
#include "ftp/path_resolve.h"
#include "ftp/reply_texts.h"
#include "ftp/server.h"
#include "ftp/server_context.h"
#include "ftp/stream.h"
#include "ftp/text_format.h"

namespace tessor::ftp {
namespace {

using TRangeSum = std::string (*)(TStream&, int64_t, int64_t);

// XCRC and XMD5 after their hook and login tests: name, range, stream, sum.
void RangeChecksum(TCommand& c, TRangeSum sum) {
    TChecksumRange range = ParseNameAndRange(c.UnparsedParams);
    if (range.Name.empty()) {
        c.Reply.SetReply(501, Format(texts::kErrorInParameters, c.CommandHandler.Command.c_str()));
        return;
    }
    const std::string path = ResolveClientPath(c.Context, range.Name);
    std::unique_ptr<TStream> stream;
    c.Server().Events.OnCRCFile(c.Context, path, stream);
    if (!stream) {
        c.Reply.SetReply(550, texts::kLocalError);
        return;
    }
    std::string digits = sum(*stream, range.Start, range.Finish);
    stream.reset();   // released before the reply goes out
    c.Reply.SetReply(250, digits);
}

bool HasChecksumHook(const TCommand& c) { return bool(c.Server().Events.OnCRCFile); }

}  // namespace

void CmdXCRC(TCommand& ASender) {
    if (!ASender.LoginGate()) return;
    if (!HasChecksumHook(ASender)) return ASender.SetNotImplemented(550, ASender.CommandHandler.Command);
    RangeChecksum(ASender, CrcOfRange);
}

void CmdXMD5(TCommand& ASender) {
    if (!HasChecksumHook(ASender)) return ASender.SendUnknownCommandReply();
    if (!ASender.LoginGate()) return;
    RangeChecksum(ASender, Md5OfRange);
}

void CmdMD5(TCommand& ASender) {
    if (!ASender.LoginGate()) return;
    if (!HasChecksumHook(ASender)) return ASender.SendUnknownCommandReply();
    // The whole parameter text is the name, blanks and quotes included.
    const std::string digits = FileMd5(ASender.Context, ResolveClientPath(ASender.Context, ASender.UnparsedParams));
    if (digits.empty())
        ASender.Reply.SetReply(504, texts::kLocalError);
    else
        ASender.Reply.SetReply(251, digits);
}

void CmdMMD5(TCommand& ASender) {
    if (!ASender.LoginGate()) return;
    if (!HasChecksumHook(ASender)) return ASender.SendUnknownCommandReply();
    const std::vector<std::string> items = SplitNameList(ASender.UnparsedParams);
    if (items.empty()) {
        ASender.Reply.SetReply(501, Format(texts::kErrorInParameters, ASender.CommandHandler.Command.c_str()));
        return;
    }
    std::string text;
    for (const auto& item : items) {
        const std::string digits = FileMd5(ASender.Context, ResolveClientPath(ASender.Context, StripQuotes(item)));
        if (digits.empty()) {
            // Nothing of the files that did succeed is sent.
            ASender.Reply.SetReply(504, texts::kLocalError);
            return;
        }
        if (!text.empty()) text += ',';
        text += item + ' ' + digits;   // the name as given, quotes and all
    }
    ASender.Reply.SetReply(252, text);
}

void CmdCOMB(TCommand& ASender) {
    const auto& hook = ASender.Server().Events.OnCombineFiles;
    if (!hook) return ASender.SetNotImplemented(550, ASender.CommandHandler.Command);
    if (!ASender.LoginGate()) return;
    std::string target;
    std::vector<std::string> parts;
    if (!ParseCombine(ASender.UnparsedParams, target, parts)) {
        ASender.Reply.SetReply(501, Format(texts::kErrorInParameters, ASender.CommandHandler.Command.c_str()));
        return;
    }
    target = ResolveClientPath(ASender.Context, target);
    for (auto& part : parts) part = ResolveClientPath(ASender.Context, part);
    hook(ASender.Context, target, parts);
    ASender.Reply.SetReply(250, texts::kFileOperationSuccessful);
}

}  // namespace tessor::ftp
