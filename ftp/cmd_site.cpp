// SITE and its sub-commands HELP, ZONE, CHGRP, CHOWN, CHMOD, UMASK, ATTRIB and
// UTIME. Sub-commands that change files only ask the host's hooks; without the
// hook a sub-command is refused, so no client is told a change was made that
// was not.
#include <ctime>
#include <optional>
#include <string_view>

#include "ftp/command.h"
#include "ftp/command_handlers.h"
#include "ftp/help_layout.h"
#include "ftp/path_resolve.h"
#include "ftp/reply_texts.h"
#include "ftp/server.h"
#include "ftp/list_time.h"
#include "ftp/server_context.h"
#include "ftp/text_format.h"

namespace tessor::ftp {
namespace {

// Longest permission or mask number taken; longer ones would not fit an int.
constexpr size_t kMaxModeDigits = 9;

// Digits 0 to 7 only (empty allowed), read as a decimal number: "755" is 755.
std::optional<int> ModeNumber(const std::string& text) {
    if (text.size() > kMaxModeDigits) return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '7') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The server's offset from UTC in minutes, east positive, asked each time.
int UtcOffsetMinutes() {
    tzset();   // pick up a time-zone change made while the service runs
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (now == static_cast<std::time_t>(-1) || !localtime_r(&now, &local))
        throw TFTPError(texts::kTimeZoneFailed);
    return static_cast<int>(local.tm_gmtoff / 60);
}

// --- UTIME timestamps: YYYYMMDDHHMMSS ---------------------------------------

// A piece of the timestamp read as a number; missing or non-numeric is 0.
int StampPart(const std::string& s, size_t pos, size_t len) {
    if (pos >= s.size()) return 0;
    auto v = ParseInt(std::string_view(s).substr(pos, len));
    return v ? static_cast<int>(*v) : 0;
}

int DaysInMonth(int y, int m) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : kDays[m - 1];
}

// A valid timestamp as a date-time value. Besides the ranges of each field the
// day must exist in its month, so a valid text always names a real moment.
std::optional<TDateTime> ParseStamp(const std::string& s) {
    const int year = StampPart(s, 0, 4), month = StampPart(s, 4, 2), day = StampPart(s, 6, 2);
    const int hour = StampPart(s, 8, 2), minute = StampPart(s, 10, 2), second = StampPart(s, 12, 2);
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 24 || minute < 0 ||
        minute > 59 || second < 0 || second > 59)
        return std::nullopt;
    if (year < 0 || day > DaysInMonth(year, month)) return std::nullopt;
    listing::TDateParts parts;
    parts.Year = year, parts.Month = month, parts.Day = day;
    parts.Hour = hour, parts.Minute = minute, parts.Second = second;
    return listing::EncodeDateTime(parts);
}

// Cuts the last blank-separated word off `text` (trailing blanks first).
std::string PopLastWord(std::string& text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    size_t blank = text.rfind(' ');
    std::string word = text.substr(blank == std::string::npos ? 0 : blank + 1);
    text.erase(blank == std::string::npos ? 0 : blank);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return word;
}

struct TUtimeRequest {
    std::string FileName;
    TDateTime Access = 0, Modified = 0, Created = 0;
};

// Long form, for hosts with a time hook: "name [access] modified [created] UTC",
// the times already in UTC. One time is the modification time; two are access
// and modification; three add the creation time.
std::optional<TUtimeRequest> ParseLongUtime(std::string text) {
    if (!SameText(PopLastWord(text), "UTC")) return std::nullopt;
    std::vector<TDateTime> times;
    while (times.size() < 3 && !text.empty()) {
        std::string rest = text;
        auto t = ParseStamp(PopLastWord(rest));
        if (!t || rest.empty()) break;   // the file name must remain
        times.insert(times.begin(), *t);
        text = rest;
    }
    if (times.empty()) return std::nullopt;
    TUtimeRequest r;
    r.FileName = text;
    if (times.size() == 1) {
        r.Modified = times[0];
    } else {
        r.Access = times[0];
        r.Modified = times[1];
        if (times.size() == 3) r.Created = times[2];
    }
    return r;
}

// Runs the host's time hooks; false when the host refused.
bool ApplyUtime(TCommand& c, TUtimeRequest& r) {
    const auto& e = c.Server().Events;
    bool auth = true;
    if (e.OnSiteUTIME) {
        e.OnSiteUTIME(c.Context, r.FileName, r.Access, r.Modified, r.Created, auth);
        return auth;
    }
    if (r.Modified != 0) e.OnSetModifiedTime(c.Context, r.FileName, r.Modified);
    if (r.Created != 0 && e.OnSetCreationTime) e.OnSetCreationTime(c.Context, r.FileName, r.Created);
    return auth;
}

void RefuseUnknownSite(TCommand& c) { c.Reply = c.Server().ReplyUnknownSITCommand; }

void PermissionDenied(TCommand& c) { c.Reply.SetReply(553, texts::kPermissionDenied); }

}  // namespace

void CmdSITE(TCommand& ASender) {
    ASender.Reply.Clear();
    TFTPServer& server = ASender.Server();
    if (server.SITECommands.HandleCommand(ASender.Context, ASender.UnparsedParams)) {
        ASender.PerformReply = false;   // the sub-command has answered
        return;
    }
    const int code = server.ReplyUnknownCommand.Code();
    ASender.Reply = UnknownCommandReply("SITE " + ASender.UnparsedParams, code ? code : 500);
}

void CmdSiteHELP(TCommand& ASender) {
    if (!ASender.LoginGate()) return;
    const TFTPServer& server = ASender.Server();
    std::string text = texts::kSiteHelpHeader;
    text += "\r\n";
    text += HelpColumns(SiteHelpNames(server));
    text += server.EndOfHelpLine;
    ASender.Reply.SetReply(214, text);
}

void CmdSiteZONE(TCommand& ASender) {
    const int offset = UtcOffsetMinutes();
    ASender.Reply.SetReply(210, Format(offset >= 0 ? texts::kZoneEast : texts::kZoneWest, offset));
}

void CmdSiteCHGRP(TCommand& ASender) {
    if (!ASender.LoginGate()) return;
    const auto& hook = ASender.Server().Events.OnSiteCHGRP;
    if (!hook) return RefuseUnknownSite(ASender);
    std::string rest = ASender.UnparsedParams;
    std::string group = Fetch(rest, ' ');
    const std::string file = ResolveClientPath(ASender.Context, rest);
    bool auth = true;
    hook(ASender.Context, group, file, auth);
    if (!auth) return PermissionDenied(ASender);
    ASender.Reply.SetReply(200, WithClientText(texts::kCommandSuccessful, ASender.RawLine));
}

void CmdSiteCHOWN(TCommand& ASender) {
    if (!ASender.LoginGate()) return;
    const auto& hook = ASender.Server().Events.OnSiteCHOWN;
    if (!hook) return RefuseUnknownSite(ASender);
    std::string rest = ASender.UnparsedParams;
    std::string group = Fetch(rest, ' ');
    std::string owner = Fetch(group, ':');   // "owner:group"; no colon leaves the group empty
    const std::string file = ResolveClientPath(ASender.Context, rest);
    bool auth = true;
    hook(ASender.Context, owner, group, file, auth);
    if (!auth) return PermissionDenied(ASender);
    ASender.Reply.SetReply(220, WithClientText(texts::kCommandSuccessful, ASender.RawLine));
}

void CmdSiteCHMOD(TCommand& ASender) {
    if (!ASender.LoginGate()) return;
    const auto& hook = ASender.Server().Events.OnSiteCHMOD;
    if (!hook) return RefuseUnknownSite(ASender);
    std::string rest = ASender.UnparsedParams;
    auto mode = ModeNumber(Fetch(rest, ' '));
    if (!mode) return ASender.SetNotImplemented(550, ASender.CommandHandler.Command);
    const std::string file = ResolveClientPath(ASender.Context, rest);
    bool auth = true;
    hook(ASender.Context, *mode, file, auth);
    if (!auth) return PermissionDenied(ASender);
    ASender.Reply.SetReply(220, texts::kChmodSuccessful);
}

void CmdSiteUMASK(TCommand& ASender) {
    if (!ASender.LoginGate()) return;
    const auto& hook = ASender.Server().Events.OnSiteUMASK;
    if (!hook) return ASender.SetNotImplemented(550, ASender.CommandHandler.Command);
    auto& session = ASender.Context;
    if (ASender.Params.empty()) {
        ASender.Reply.SetReply(200, Format(texts::kCurrentUmask, session.UMask));
        return;
    }
    const std::string& digits = ASender.Params.front();
    auto mask = digits.empty() ? std::nullopt : ModeNumber(digits);
    if (!mask) return ASender.SetNotImplemented(550, ASender.CommandHandler.Command);
    bool auth = true;
    int value = *mask;
    hook(session, value, auth);
    if (!auth) return PermissionDenied(ASender);
    const int old = session.UMask;
    session.UMask = value;
    ASender.Reply.SetReply(200, Format(texts::kUmaskSet, value, old));
}

void CmdSiteATTRIB(TCommand& ASender) {
    if (!ASender.LoginGate()) return;
    const auto& hook = ASender.Server().Events.OnSetATTRIB;
    if (!hook) return RefuseUnknownSite(ASender);
    std::string rest = ASender.UnparsedParams;
    const std::string attrs = UpperCase(Fetch(rest, ' '));
    const std::string letters = attrs.size() > 1 ? attrs.substr(1) : "";
    const bool valid = attrs.size() > 1 && attrs[0] == '+' &&
                       (letters == "N" || letters.find_first_not_of("RASH") == std::string::npos);
    if (!valid) {
        ASender.Reply.SetReply(550, texts::kAttribFailed);
        return;
    }
    struct TAttr { char Letter; const char* Text; uint32_t Bit; };
    static const TAttr kAttrs[] = {
        {'R', texts::kAttribReadOnly, 1}, {'A', texts::kAttribArchive, 32}, {'S', texts::kAttribSystem, 4},
        {'H', texts::kAttribHidden, 2},   {'N', texts::kAttribNormal, 128},
    };
    uint32_t value = 0;
    ASender.Reply.SetReply(220, "");
    for (const auto& a : kAttrs) {
        if (letters.find(a.Letter) == std::string::npos) continue;
        value |= a.Bit;
        ASender.Reply.AddLine(std::string(texts::kSiteAttrib) + a.Text);
    }
    ASender.Reply.AddLine(std::string(texts::kSiteAttrib) +
                          Format(texts::kAttribDone, std::to_string(attrs.size() - 1).c_str()));
    const std::string file = ResolveClientPath(ASender.Context, rest);
    bool auth = true;
    hook(ASender.Context, value, file, auth);
    if (!auth) PermissionDenied(ASender);
}

void CmdSiteUTIME(TCommand& ASender) {
    if (!ASender.LoginGate()) return;
    const auto& e = ASender.Server().Events;
    const bool hooked = e.OnSiteUTIME || e.OnSetModifiedTime;
    if (hooked) {
        if (auto request = ParseLongUtime(ASender.UnparsedParams)) {
            request->FileName = ResolveClientPath(ASender.Context, request->FileName);
            if (!ApplyUtime(ASender, *request)) PermissionDenied(ASender);
            return;   // success keeps the entry's 200 "Date/time changed okay."
        }
    }
    // Short form: "timestamp name", the time given in the server's local time.
    std::string rest = ASender.UnparsedParams;
    auto stamp = ASender.Params.empty() ? std::nullopt : ParseStamp(Fetch(rest, ' '));
    if (!stamp) return ASender.SendUnknownCommandReply();
    if (!hooked) return RefuseUnknownSite(ASender);
    TUtimeRequest request;
    request.FileName = ResolveClientPath(ASender.Context, rest);
    request.Modified = *stamp - UtcOffsetMinutes() / 1440.0;
    if (!ApplyUtime(ASender, request)) PermissionDenied(ASender);
}

}  // namespace tessor::ftp
