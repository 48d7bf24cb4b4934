/*
 * Builds the single lines of a listing from a TFTPListOutputItem. Small helpers pad text on the
 * left or right, write integers through std::to_chars and write zero-padded date parts. The Shown
 * functions fill in defaults for owner, group and permission triads. Both the Unix lines and the
 * fact lines read through them, so the two forms agree. TLineContext carries the ls switch letters
 * and today's date to the builders that use them. Each Append builder writes into the caller's
 * buffer, and the matching Line function wraps it in a fresh string.
 */
#include "ftp/list_render.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "ftp/server_context.h"

namespace tessor::ftp::listing {
namespace {

// Indexed with Month - 1, so a decoded month must lie in 1..12.
constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

void AppendSpaces(std::string& out, size_t n) { out.append(n, ' '); }

// Right-aligned in at least `width` characters; longer text is never cut.
void AppendRight(std::string& out, std::string_view text, size_t width) {
    if (text.size() < width) AppendSpaces(out, width - text.size());
    out += text;
}

// Left-aligned, padded on the right to at least `width` characters.
void AppendLeft(std::string& out, std::string_view text, size_t width) {
    out += text;
    if (text.size() < width) AppendSpaces(out, width - text.size());
}

// A 24-byte buffer holds any int64_t with its sign (at most 20 characters). The view points into
// `buf`, so it is valid only while the caller's buffer lives.
std::string_view IntText(char (&buf)[24], int64_t value) {
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return {buf, static_cast<size_t>(res.ptr - buf)};
}

void AppendInt(std::string& out, int64_t value, size_t width = 0) {
    char buf[24];
    AppendRight(out, IntText(buf, value), width);
}

// Only the last two decimal digits are written: 5 gives "05" and 2007 gives "07".
void AppendTwoDigits(std::string& out, int value) {
    out += static_cast<char>('0' + value / 10 % 10);
    out += static_cast<char>('0' + value % 10);
}

// Years are padded to four digits ("987" becomes "0987"); longer years are written in full.
void AppendYear(std::string& out, int year) {
    char buf[24];
    std::string_view text = IntText(buf, year);
    if (text.size() < 4) out.append(4 - text.size(), '0');
    out += text;
}

void AppendQuotedIf(std::string& out, std::string_view text, bool quoted) {
    if (quoted) out += '"';
    out += text;
    if (quoted) out += '"';
}

// The inode and block columns some switches put before a line.
void AppendLeadingColumns(std::string& out, const TFTPListOutputItem& entry, const TLineContext& ctx) {
    if (ctx.Has('i')) {
        char buf[24];
        // The absolute inode value is cut to its first 10 digits and right-aligned in 10 columns,
        // so -42 shows as eight spaces and "42".
        std::string_view inode = IntText(buf, std::llabs(static_cast<long long>(entry.InodeNumber)));
        AppendRight(out, inode.substr(0, 10), 10);
        out += ' ';
    }
    if (ctx.Has('s')) {
        AppendInt(out, entry.Blocks, 4);
        out += ' ';
    }
}

// Three triads each at least three characters long, one of them executable.
bool LooksExecutable(std::string_view owner, std::string_view group, std::string_view other) {
    // Unset mode fields are empty strings, so an entry without mode text never looks executable
    // here.
    if (owner.size() < 3 || group.size() < 3 || other.size() < 3) return false;
    auto exec = [](std::string_view t) { return t[2] == 'x' || t[2] == 's' || t[2] == 'S'; };
    return exec(owner) || exec(group) || exec(other);
}

bool IsLinkKind(TDirItemType kind) {
    return kind == TDirItemType::ditSymbolicLink || kind == TDirItemType::ditSymbolicLinkDir;
}

bool IsFolderKind(TDirItemType kind) {
    return kind == TDirItemType::ditDirectory || kind == TDirItemType::ditSymbolicLinkDir;
}

// "Jan 05 14:03", "Jan 05  2006" or, with "T", "Jan 05 14:03:00 2007".
void AppendUnixDate(std::string& out, const TFTPListOutputItem& entry, const TLineContext& ctx) {
    const TDateTime shown = DisplayMTime(entry);
    const TDateParts p = DecodeDateTime(shown);
    out += kMonths[p.Month - 1];
    out += ' ';
    AppendTwoDigits(out, p.Day);
    // The two undated forms have the same width: "Jan 05 14:03" and "Jan 05  2006" are both 12
    // characters, because the year gets two leading spaces.
    if (ctx.Has('T')) {
        out += ' ';
        AppendTwoDigits(out, p.Hour);
        out += ':';
        AppendTwoDigits(out, p.Minute);
        out += ':';
        AppendTwoDigits(out, p.Second);
        out += ' ';
        AppendYear(out, p.Year);
    } else if (IsRecentDate(shown, ctx.Today)) {
        out += ' ';
        AppendTwoDigits(out, p.Hour);
        out += ':';
        AppendTwoDigits(out, p.Minute);
    } else {
        out += "  ";
        AppendYear(out, p.Year);
    }
}

// Seconds since 1970-01-01 00:00 UTC, as a general number of at most 15 digits.
void AppendEplfSeconds(std::string& out, TDateTime utc) {
    char buf[40];
    // At most 15 significant digits, so a whole number of seconds such as 1000000000 prints with
    // no decimal point or exponent.
    const int n = std::snprintf(buf, sizeof buf, "%.15g", DateTimeToUnix(utc));
    out.append(buf, static_cast<size_t>(n));
}

void AppendKindFact(std::string& out, const TFTPListOutputItem& entry) {
    switch (entry.EntryKind) {
    case TDirItemType::ditDirectory:
        // The whole EntryName is compared here, not its name part, so "sub/." is reported as plain
        // "dir;".
        if (entry.EntryName == ".") out += "cdir;";
        else if (entry.EntryName == "..") out += "pdir;";
        else out += "dir;";
        break;
    case TDirItemType::ditFile:
        out += "file;";
        break;
    case TDirItemType::ditSymbolicLink:
    case TDirItemType::ditSymbolicLinkDir:
        // A link names where it points; an unknown target falls back to its own name.
        out += "OS.unix=slink:";
        out += entry.LinkTarget.empty() ? entry.EntryName : entry.LinkTarget;
        out += ';';
        break;
    }
}

void AppendTimeFact(std::string& out, const char* name, TDateTime utc) {
    // A zero time counts as unset, and the whole fact is left out.
    if (utc == 0) return;
    out += name;
    out += MlsTimestamp(utc);
    out += ';';
}

}  // namespace

std::string_view NamePart(std::string_view path) {
    // "a/b\c" gives "c", and a name ending in a separator such as "dir/" gives "".
    const size_t pos = path.find_last_of("/\\");
    return pos == std::string_view::npos ? path : path.substr(pos + 1);
}

std::string_view ParentPath(std::string_view path) {
    const size_t pos = path.find_last_of("/\\");
    return pos == std::string_view::npos ? std::string_view{} : path.substr(0, pos);
}

std::string_view StripLeadingSeparator(std::string_view path) {
    // "/\x" gives "x", but "\/x" gives "/x", because the '/' check runs first.
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    if (!path.empty() && path.front() == '\\') path.remove_prefix(1);
    return path;
}

bool IsDotEntry(const TFTPListOutputItem& entry) {
    // "/sub/.." strips to "sub/..", whose name part ".." counts as a dot entry.
    const std::string_view name = NamePart(StripLeadingSeparator(entry.EntryName));
    return name == "." || name == "..";
}

std::string_view OwnerShown(const TFTPListOutputItem& entry) {
    // The group falls back to the owner, so an entry with neither set shows "root" twice.
    return entry.Owner.empty() ? std::string_view("root") : std::string_view(entry.Owner);
}

std::string_view GroupShown(const TFTPListOutputItem& entry) {
    return entry.Group.empty() ? OwnerShown(entry) : std::string_view(entry.Group);
}

std::string_view OwnerModeShown(const TFTPListOutputItem& entry) {
    if (!entry.OwnerMode.empty()) return entry.OwnerMode;
    // Defaults give "rwxrwxr-x" for links and "rw-rw-r--" for everything else; the latter maps to
    // 0664.
    return IsLinkKind(entry.EntryKind) ? "rwx" : "rw-";
}

std::string_view GroupModeShown(const TFTPListOutputItem& entry) {
    if (!entry.GroupMode.empty()) return entry.GroupMode;
    return IsLinkKind(entry.EntryKind) ? "rwx" : "rw-";
}

std::string_view OtherModeShown(const TFTPListOutputItem& entry) {
    if (!entry.OtherMode.empty()) return entry.OtherMode;
    return IsLinkKind(entry.EntryKind) ? "r-x" : "r--";
}

int ModeFromPermissions(std::string_view p) {
    // Positions are 1-based, and any position past the end reads as '-', so "rw" gives 0600.
    auto at = [&](size_t pos) { return pos <= p.size() ? p[pos - 1] : '-'; };
    int mode = 0;
    if (at(1) == 'r') mode |= 0400;
    if (at(2) == 'w') mode |= 0200;
    if (at(4) == 'r') mode |= 040;
    if (at(5) == 'w') mode |= 020;
    if (at(7) == 'r') mode |= 04;
    if (at(8) == 'w') mode |= 02;
    // The third character of each triad carries both execute and a special bit: "rwxr-xr-T" gives
    // 0754 plus the sticky 01000, so 01754.
    switch (at(3)) {
    case 'x': mode |= 0100; break;
    case 's': mode |= 0100 | 04000; break;
    case 'S': mode |= 04000; break;
    }
    switch (at(6)) {
    case 'x': mode |= 010; break;
    case 's': mode |= 010 | 02000; break;
    case 'S': mode |= 02000; break;
    }
    switch (at(9)) {
    case 'x': mode |= 01; break;
    case 't': mode |= 01 | 01000; break;
    case 'T': mode |= 01000; break;
    }
    return mode;
}

void AppendUnixLine(std::string& out, const TFTPListOutputItem& entry, const TLineContext& ctx) {
    AppendLeadingColumns(out, entry, ctx);
    int64_t size = entry.EntrySize;
    switch (entry.EntryKind) {
    // Directories always show 512 as their size, whatever EntrySize holds.
    case TDirItemType::ditDirectory: out += 'd'; size = 512; break;
    case TDirItemType::ditSymbolicLink: out += 'l'; break;
    default: out += '-'; break;
    }
    const std::string_view ownerMode = OwnerModeShown(entry), groupMode = GroupModeShown(entry),
                           otherMode = OtherModeShown(entry);
    // Triads are padded to 3 characters but never cut, so longer text widens the line.
    AppendRight(out, ownerMode, 3);
    AppendRight(out, groupMode, 3);
    AppendRight(out, otherMode, 3);
    out += ' ';
    // A zero link count is shown as 1.
    AppendInt(out, entry.Links == 0 ? 1 : entry.Links, 3);
    out += ' ';
    // 'g' hides the owner column and 'o' hides the group column; names are left-aligned in 8
    // columns and never cut.
    if (!ctx.Has('g')) {
        AppendLeft(out, OwnerShown(entry), 8);
        out += ' ';
    }
    if (!ctx.Has('o')) {
        AppendLeft(out, GroupShown(entry), 8);
        out += ' ';
    }
    AppendInt(out, size, 8);
    out += ' ';
    AppendUnixDate(out, entry, ctx);
    out += ' ';
    const bool quoted = ctx.Has('Q');
    // Only the name part is shown; with 'Q' the link target after " -> " is quoted the same way.
    AppendQuotedIf(out, NamePart(entry.EntryName), quoted);
    if (IsLinkKind(entry.EntryKind)) {
        out += " -> ";
        AppendQuotedIf(out, entry.LinkTarget, quoted);
    }
    // 'F' or 'p' appends '/' to directories and to links to directories. Only 'F' appends '*' to
    // plain files, judged on the shown triads, defaults included.
    if (ctx.Has('F') || ctx.Has('p')) {
        if (IsFolderKind(entry.EntryKind)) out += '/';
    }
    if (ctx.Has('F') && entry.EntryKind == TDirItemType::ditFile &&
        LooksExecutable(ownerMode, groupMode, otherMode))
        out += '*';
}

void AppendMsDosLine(std::string& out, const TFTPListOutputItem& entry) {
    const TDateParts p = DecodeDateTime(DisplayMTime(entry));
    AppendTwoDigits(out, p.Month);
    out += '-';
    AppendTwoDigits(out, p.Day);
    out += '-';
    AppendTwoDigits(out, p.Year % 100);
    out += "  ";
    // 12-hour clock: hour 0 shows as 12AM and hour 13 as 01PM.
    AppendTwoDigits(out, p.Hour % 12 == 0 ? 12 : p.Hour % 12);
    out += ':';
    AppendTwoDigits(out, p.Minute);
    out += p.Hour < 12 ? "AM" : "PM";
    out += ' ';
    // The marker fills the same 20 columns as a right-aligned size.
    if (entry.EntryKind == TDirItemType::ditDirectory)
        out += "      <DIR>         ";
    else
        AppendInt(out, entry.EntrySize, 20);
    out += ' ';
    out += NamePart(entry.EntryName);
}

void AppendEplfLine(std::string& out, const TFTPListOutputItem& entry) {
    out += '+';
    // The UTC time is preferred, and a local time is converted. Times at or before the Unix epoch
    // leave out the 'm' fact, which gives a line like "+/,s0<TAB>name".
    if (entry.MTimeUtc > kUnixEpochDate) {
        out += 'm';
        AppendEplfSeconds(out, entry.MTimeUtc);
        out += ',';
    } else if (entry.MTimeLocal > kUnixEpochDate) {
        out += 'm';
        AppendEplfSeconds(out, LocalToUtc(entry.MTimeLocal));
        out += ',';
    }
    out += entry.EntryKind == TDirItemType::ditFile ? 'r' : '/';
    out += ",s";
    AppendInt(out, entry.EntrySize);
    out += '\t';
    out += NamePart(entry.EntryName);
}

void AppendNameLine(std::string& out, const TFTPListOutputItem& entry, const TLineContext& ctx,
                    TListLineStyle style) {
    const std::string_view name = NamePart(entry.EntryName);
    // MS-DOS and EPLF name listings are bare names that ignore every switch.
    if (style != TListLineStyle::llsUnix) {
        out += name;
        return;
    }
    AppendLeadingColumns(out, entry, ctx);
    AppendQuotedIf(out, name, ctx.Has('Q'));
    if (ctx.Has('F') || ctx.Has('p')) {
        // Unlike long lines, only ditDirectory gets '/' here, and the executable check reads the
        // raw mode fields without defaults.
        if (entry.EntryKind == TDirItemType::ditDirectory) out += '/';
        else if (IsLinkKind(entry.EntryKind)) out += '@';
        else if (LooksExecutable(entry.OwnerMode, entry.GroupMode, entry.OtherMode)) out += '*';
    }
}

void AppendFactLine(std::string& out, const TFTPListOutputItem& entry, uint16_t facts) {
    // With no facts requested the line is the bare name, with no leading space.
    if (facts == 0) {
        out += entry.EntryName;
        return;
    }
    if (facts & mfSize) {
        out += "size=";
        AppendInt(out, entry.EntrySize);
        out += ';';
    }
    if (facts & mfType) {
        out += "type=";
        AppendKindFact(out, entry);
    }
    if (facts & mfPerm) {
        out += "perm=";
        out += entry.PermFact;
        out += ';';
    }
    // Facts always appear in this fixed order, whatever order the mask bits are in.
    if (facts & mfCreate) AppendTimeFact(out, "create=", FactCreateUtc(entry));
    if (facts & mfModify) AppendTimeFact(out, "modify=", FactModifyUtc(entry));
    if (facts & mfUnixMode) {
        std::string perms;
        // Built from the shown triads, so an entry with no mode text shows "UNIX.mode=0664;".
        perms.append(OwnerModeShown(entry)).append(GroupModeShown(entry)).append(OtherModeShown(entry));
        char buf[16];
        const int n = std::snprintf(buf, sizeof buf, "%04o", ModeFromPermissions(perms));
        out += "UNIX.mode=";
        out.append(buf, static_cast<size_t>(n));
        out += ';';
    }
    if (facts & mfUnixOwner) {
        out += "UNIX.owner=";
        out += OwnerShown(entry);
        out += ';';
    }
    if (facts & mfUnixGroup) {
        out += "UNIX.group=";
        out += GroupShown(entry);
        out += ';';
    }
    // Left out when UniqueFact is empty, even if the fact was requested.
    if ((facts & mfUnique) && !entry.UniqueFact.empty()) {
        out += "unique=";
        out += entry.UniqueFact;
        out += ';';
    }
    // This fact is filled from the same UTC modify time as "modify=".
    if (facts & mfLastAccess) AppendTimeFact(out, "windows.lastaccesstime=", FactModifyUtc(entry));
    if (facts & mfWin32Ea) {
        char buf[16];
        // Written as eight uppercase hex digits, so 0x10 gives "win32.ea=0x00000010;".
        const int n = std::snprintf(buf, sizeof buf, "%08X", entry.WinAttrBits);
        out += "win32.ea=0x";
        out.append(buf, static_cast<size_t>(n));
        out += ';';
    }
    // A single space separates the fact list from the full EntryName.
    out += ' ';
    out += entry.EntryName;
}

std::string UnixLine(const TFTPListOutputItem& entry, const TLineContext& ctx) {
    std::string out;
    AppendUnixLine(out, entry, ctx);
    return out;
}

std::string MsDosLine(const TFTPListOutputItem& entry) {
    std::string out;
    AppendMsDosLine(out, entry);
    return out;
}

std::string EplfLine(const TFTPListOutputItem& entry) {
    std::string out;
    AppendEplfLine(out, entry);
    return out;
}

std::string NameLine(const TFTPListOutputItem& entry, const TLineContext& ctx, TListLineStyle style) {
    std::string out;
    AppendNameLine(out, entry, ctx, style);
    return out;
}

std::string FactLine(const TFTPListOutputItem& entry, uint16_t facts) {
    std::string out;
    AppendFactLine(out, entry, facts);
    return out;
}

}  // namespace tessor::ftp::listing
