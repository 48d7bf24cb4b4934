// Listing lines and listings: the long Unix line with its switch decorations,
// MS-DOS, EPLF, name and fact lines, the permission mode, and whole listings
// (dot entries, order, duplicates, the total line, the folder tree).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "ftp/list_output.h"
#include "ftp/list_render.h"
#include "ftp/list_time.h"
#include "ftp/list_tree.h"
#include "ftp/server_context.h"

#include "list_test_support.h"

namespace tessor::ftp::listing {
namespace {

using Kind = TDirItemType;
using Lines = std::vector<std::string>;

// Both dates are judged against kToday, 1 March 2007. kJan5 is under two months back and keeps its
// time, while kJan5Old is fourteen months back and shows its year.
const TDateTime kJan5 = At(2007, 1, 5, 14, 3, 0);      // recent on kToday
const TDateTime kJan5Old = At(2006, 1, 5, 14, 3, 0);   // older than six months on kToday
// A fixed civil date, so the lines do not depend on the real clock.
const TCivilDate kToday{2007, 3, 1};

// ---------------------------------------------------------------- Unix lines

struct UnixCase {
    const char* what;
    TFTPListOutputItem entry;
    // The ls switch letters, without a dash.
    const char* switches;
    const char* line;
};

TEST(UnixLine, ColumnsDatesAndDecorations) {
    // The cases show the defaults: root as owner and group, rw-rw-r-- as modes, one link, and
    // folders always at size 512. Owner and group pad to eight characters and push the later
    // columns when longer. Links and size are right-aligned and widen as needed. -g drops the
    // owner column and -o the group column, and -i and -s put inode and block columns before the
    // modes.
    const UnixCase cases[] = {
        {"folder", {.EntryName = "pub", .MTimeLocal = kJan5, .EntryKind = Kind::ditDirectory}, "l",
         "drw-rw-r--   1 root     root          512 Jan 05 14:03 pub"},
        {"file", {.EntryName = "readme.txt", .EntrySize = 1234, .MTimeLocal = kJan5}, "l",
         "-rw-rw-r--   1 root     root         1234 Jan 05 14:03 readme.txt"},
        {"old file shows the year", {.EntryName = "readme.txt", .EntrySize = 1234, .MTimeLocal = kJan5Old}, "l",
         "-rw-rw-r--   1 root     root         1234 Jan 05  2006 readme.txt"},
        {"-T shows the full time", {.EntryName = "readme.txt", .EntrySize = 1234, .MTimeLocal = kJan5}, "lT",
         "-rw-rw-r--   1 root     root         1234 Jan 05 14:03:00 2007 readme.txt"},
        {"-T on an old file", {.EntryName = "r", .EntrySize = 1, .MTimeLocal = kJan5Old}, "T",
         "-rw-rw-r--   1 root     root            1 Jan 05 14:03:00 2006 r"},
        {"folder size is always 512",
         {.EntryName = "big", .EntrySize = 99999, .MTimeLocal = kJan5, .EntryKind = Kind::ditDirectory}, "",
         "drw-rw-r--   1 root     root          512 Jan 05 14:03 big"},
        {"links right-aligned", {.EntryName = "f", .MTimeLocal = kJan5, .Links = 7}, "",
         "-rw-rw-r--   7 root     root            0 Jan 05 14:03 f"},
        {"many links widen", {.EntryName = "f", .MTimeLocal = kJan5, .Links = 12345}, "",
         "-rw-rw-r-- 12345 root     root            0 Jan 05 14:03 f"},
        {"long owner pushes the columns",
         {.EntryName = "f", .EntrySize = 1234, .MTimeLocal = kJan5, .Owner = "administrator"}, "",
         "-rw-rw-r--   1 administrator administrator     1234 Jan 05 14:03 f"},
        {"owner and group",
         {.EntryName = "f", .EntrySize = 1234, .MTimeLocal = kJan5, .Owner = "anna", .Group = "staff"}, "",
         "-rw-rw-r--   1 anna     staff        1234 Jan 05 14:03 f"},
        {"wide size", {.EntryName = "big.iso", .EntrySize = 123456789012, .MTimeLocal = kJan5}, "",
         "-rw-rw-r--   1 root     root     123456789012 Jan 05 14:03 big.iso"},
        {"-g leaves out the owner", {.EntryName = "f", .EntrySize = 5, .MTimeLocal = kJan5}, "g",
         "-rw-rw-r--   1 root            5 Jan 05 14:03 f"},
        {"-o leaves out the group",
         {.EntryName = "f", .EntrySize = 5, .MTimeLocal = kJan5, .Owner = "anna", .Group = "staff"}, "o",
         "-rw-rw-r--   1 anna            5 Jan 05 14:03 f"},
        {"-g and -o", {.EntryName = "f", .EntrySize = 5, .MTimeLocal = kJan5}, "go",
         "-rw-rw-r--   1        5 Jan 05 14:03 f"},
        {"inode column", {.EntryName = "f", .MTimeLocal = kJan5, .InodeNumber = -42}, "i",
         "        42 -rw-rw-r--   1 root     root            0 Jan 05 14:03 f"},
        {"block column", {.EntryName = "f", .MTimeLocal = kJan5, .Blocks = 8}, "s",
         "   8 -rw-rw-r--   1 root     root            0 Jan 05 14:03 f"},
        {"inode then blocks", {.EntryName = "f", .MTimeLocal = kJan5, .Blocks = 12345, .InodeNumber = 2147483647},
         "si", "2147483647 12345 -rw-rw-r--   1 root     root            0 Jan 05 14:03 f"},
        {"link", {.EntryName = "lnk", .MTimeLocal = kJan5, .EntryKind = Kind::ditSymbolicLink, .LinkTarget = "/etc/x"},
         "", "lrwxrwxr-x   1 root     root            0 Jan 05 14:03 lnk -> /etc/x"},
        {"folder link with -F",
         {.EntryName = "dl", .MTimeLocal = kJan5, .EntryKind = Kind::ditSymbolicLinkDir, .LinkTarget = "t"}, "F",
         "-rwxrwxr-x   1 root     root            0 Jan 05 14:03 dl -> t/"},
        {"-Q quotes name and target",
         {.EntryName = "lnk", .MTimeLocal = kJan5, .EntryKind = Kind::ditSymbolicLink, .LinkTarget = "a b"}, "Q",
         "lrwxrwxr-x   1 root     root            0 Jan 05 14:03 \"lnk\" -> \"a b\""},
        {"-p marks a folder", {.EntryName = "pub", .MTimeLocal = kJan5, .EntryKind = Kind::ditDirectory}, "p",
         "drw-rw-r--   1 root     root          512 Jan 05 14:03 pub/"},
        {"-F marks an executable file",
         {.EntryName = "run.sh", .MTimeLocal = kJan5, .OwnerMode = "rwx", .GroupMode = "r-x", .OtherMode = "r-x"},
         "F", "-rwxr-xr-x   1 root     root            0 Jan 05 14:03 run.sh*"},
        {"-F on a set-group-id file",
         {.EntryName = "s", .MTimeLocal = kJan5, .OwnerMode = "rw-", .GroupMode = "r-S", .OtherMode = "r--"}, "F",
         "-rw-r-Sr--   1 root     root            0 Jan 05 14:03 s*"},
        {"-p does not mark files",
         {.EntryName = "run.sh", .MTimeLocal = kJan5, .OwnerMode = "rwx", .GroupMode = "r-x", .OtherMode = "r-x"},
         "p", "-rwxr-xr-x   1 root     root            0 Jan 05 14:03 run.sh"},
        {"-F leaves a plain file alone", {.EntryName = "a.txt", .MTimeLocal = kJan5}, "F",
         "-rw-rw-r--   1 root     root            0 Jan 05 14:03 a.txt"},
        {"only the name part is shown", {.EntryName = "sub/dir\\inner.txt", .MTimeLocal = kJan5}, "",
         "-rw-rw-r--   1 root     root            0 Jan 05 14:03 inner.txt"},
        {"short triads padded, long ones kept",
         {.EntryName = "f", .MTimeLocal = kJan5, .OwnerMode = "r", .GroupMode = "rwxX", .OtherMode = "-"}, "",
         "-  rrwxX  -   1 root     root            0 Jan 05 14:03 f"},
        {"unknown date", {.EntryName = "f"}, "", "-rw-rw-r--   1 root     root            0 Dec 30  1899 f"},
    };
    for (const UnixCase& c : cases) {
        // The options pair the switch letters with the fixed today. An inode of -42 prints as 42,
        // a folder link gets a leading dash instead of l, and an entry with no date shows Dec 30
        // 1899 with its year. -F appends * when a triad holds x or a set-id letter, S included.
        EXPECT_EQ(UnixLine(c.entry, {c.switches, kToday}), c.line) << c.what;
    }
}

TEST(UnixLine, SixMonthBoundaryWithAFixedToday) {
    // Today is 5 July 2007. A date exactly six months back, 5 January, still shows the time, and
    // one day earlier shows the year.
    const TCivilDate today{2007, 7, 5};
    const TFTPListOutputItem exact{.EntryName = "f", .MTimeLocal = At(2007, 1, 5, 14, 3)};
    const TFTPListOutputItem dayBefore{.EntryName = "f", .MTimeLocal = At(2007, 1, 4, 14, 3)};
    EXPECT_EQ(UnixLine(exact, {"", today}), "-rw-rw-r--   1 root     root            0 Jan 05 14:03 f");
    EXPECT_EQ(UnixLine(dayBefore, {"", today}), "-rw-rw-r--   1 root     root            0 Jan 04  2007 f");
}

TEST(UnixLine, UtcTimeIsShownInLocalTime) {
    // FixedZone sets a Central European rule for the test's lifetime: UTC plus one hour in winter
    // and plus two in summer.
    FixedZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    const TFTPListOutputItem winter{.EntryName = "w", .MTimeUtc = At(2007, 1, 5, 13, 3)};
    const TFTPListOutputItem summer{.EntryName = "s", .MTimeUtc = At(2006, 7, 5, 12, 3)};
    // Only MTimeUtc is set and is shown as local time: 13:03 UTC in winter plus one hour, and
    // 12:03 UTC in summer plus two, both read 14:03.
    EXPECT_EQ(UnixLine(winter, {"", kToday}), "-rw-rw-r--   1 root     root            0 Jan 05 14:03 w");
    EXPECT_EQ(UnixLine(summer, {"T", kToday}), "-rw-rw-r--   1 root     root            0 Jul 05 14:03:00 2006 s");
}

TEST(UnixLine, EveryMonthHasItsEnglishAbbreviation) {
    const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int m = 1; m <= 12; ++m) {
        const TFTPListOutputItem e{.EntryName = "f", .MTimeLocal = At(2000, m, 9, 1, 2, 3)};
        const std::string line = UnixLine(e, {"T", kToday});
        // With -T the day is zero-padded and the full time and year follow, so each month name can
        // be checked with one search.
        EXPECT_NE(line.find(std::string(months[m - 1]) + " 09 01:02:03 2000 f"), std::string::npos) << line;
    }
}

// ------------------------------------------------------ MS-DOS and EPLF lines

TEST(MsDosLine, DatesSizesAndFolders) {
    struct Case {
        TFTPListOutputItem entry;
        const char* line;
    } cases[] = {
        {{.EntryName = "readme.txt", .EntrySize = 1234, .MTimeLocal = kJan5},
         "01-05-07  02:03PM                 1234 readme.txt"},
        {{.EntryName = "pub", .EntrySize = 77, .MTimeLocal = kJan5, .EntryKind = Kind::ditDirectory},
         "01-05-07  02:03PM       <DIR>          pub"},
        {{.EntryName = "m", .MTimeLocal = At(2010, 12, 31, 0, 15)}, "12-31-10  12:15AM                    0 m"},
        {{.EntryName = "n", .MTimeLocal = At(2010, 6, 1, 12, 0)}, "06-01-10  12:00PM                    0 n"},
        {{.EntryName = "a", .MTimeLocal = At(1999, 6, 1, 11, 59)}, "06-01-99  11:59AM                    0 a"},
        {{.EntryName = "huge", .EntrySize = 9223372036854775807LL, .MTimeLocal = kJan5},
         "01-05-07  02:03PM  9223372036854775807 huge"},
        {{.EntryName = "x/y.bin", .EntrySize = -1, .MTimeLocal = kJan5, .EntryKind = Kind::ditSymbolicLinkDir},
         "01-05-07  02:03PM                   -1 y.bin"},
    };
    // MS-DOS lines use month-day-two-digit-year and a 12-hour clock: 00:15 becomes 12:15AM and
    // noon becomes 12:00PM. Sizes are right-aligned so the largest 64-bit value still fits, and
    // folders show <DIR>. A folder link is shown as a file with its size as given, and only the
    // name part is printed.
    for (const auto& c : cases) EXPECT_EQ(MsDosLine(c.entry), c.line);
}

TEST(EplfLine, TimesKindsAndSizes) {
    // The zone makes the local-time cases convert: 01:00 on 1 January in winter and 02:00 on 1
    // July in summer are both midnight UTC, 1167609600 and 1183248000 seconds.
    FixedZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    const TDateTime jan1Utc = At(2007, 1, 1);   // 1167609600 seconds
    struct Case {
        TFTPListOutputItem entry;
        const char* line;
    } cases[] = {
        {{.EntryName = "readme.txt", .EntrySize = 1234, .MTimeUtc = jan1Utc}, "+m1167609600,r,s1234\treadme.txt"},
        {{.EntryName = "pub", .MTimeUtc = jan1Utc, .EntryKind = Kind::ditDirectory}, "+m1167609600,/,s0\tpub"},
        {{.EntryName = "l", .MTimeUtc = jan1Utc, .EntryKind = Kind::ditSymbolicLink}, "+m1167609600,/,s0\tl"},
        {{.EntryName = "empty"}, "+r,s0\tempty"},
        {{.EntryName = "half", .MTimeUtc = At(2007, 1, 1, 0, 0, 0, 500)}, "+m1167609600.5,r,s0\thalf"},
        {{.EntryName = "epoch", .MTimeUtc = kUnixEpochDate}, "+r,s0\tepoch"},
        // Local times are converted with the offset of their own date.
        {{.EntryName = "w", .MTimeLocal = At(2007, 1, 1, 1, 0)}, "+m1167609600,r,s0\tw"},
        {{.EntryName = "s", .MTimeLocal = At(2007, 7, 1, 2, 0)}, "+m1183248000,r,s0\ts"},
        {{.EntryName = "u", .MTimeLocal = At(2007, 7, 1, 2, 0), .MTimeUtc = jan1Utc}, "+m1167609600,r,s0\tu"},
        {{.EntryName = "dir/n", .EntrySize = 5000000000}, "+r,s5000000000\tn"},
    };
    // EPLF writes m with Unix seconds, adding a fraction only when milliseconds are set (500 ms
    // gives .5). It writes r for files and / for folders and symbolic links, then s with the full
    // size. An unset date or the Unix epoch leaves m out, and MTimeUtc wins when both times are
    // set.
    for (const auto& c : cases) EXPECT_EQ(EplfLine(c.entry), c.line);
}

// ------------------------------------------------------------------ name lines

TEST(NameLine, DecorationsOnlyInUnixStyle) {
    const TFTPListOutputItem file{.EntryName = "readme.txt"};
    const TFTPListOutputItem dir{.EntryName = "pub", .EntryKind = Kind::ditDirectory};
    const TFTPListOutputItem link{.EntryName = "lnk", .EntryKind = Kind::ditSymbolicLink};
    const TFTPListOutputItem dirLink{.EntryName = "dl", .EntryKind = Kind::ditSymbolicLinkDir};
    // Owner rwx makes run executable for -F.
    const TFTPListOutputItem exec{.EntryName = "run", .OwnerMode = "rwx", .GroupMode = "r--", .OtherMode = "r--"};
    const TFTPListOutputItem partial{.EntryName = "p", .OwnerMode = "rwx"};   // defaults are not consulted
    // These values feed the -i and -s columns.
    const TFTPListOutputItem columns{.EntryName = "c", .Blocks = 3, .InodeNumber = 77};
    // A nested path, of which only the name part is printed.
    const TFTPListOutputItem nested{.EntryName = "a/b/c.txt"};
    struct Case {
        const TFTPListOutputItem& entry;
        const char* switches;
        TListLineStyle style;
        const char* line;
    } cases[] = {
        {file, "", TListLineStyle::llsUnix, "readme.txt"},
        {file, "Q", TListLineStyle::llsUnix, "\"readme.txt\""},
        {dir, "F", TListLineStyle::llsUnix, "pub/"},
        {dir, "p", TListLineStyle::llsUnix, "pub/"},
        {link, "F", TListLineStyle::llsUnix, "lnk@"},
        {dirLink, "F", TListLineStyle::llsUnix, "dl@"},
        {exec, "F", TListLineStyle::llsUnix, "run*"},
        {partial, "F", TListLineStyle::llsUnix, "p"},
        {file, "F", TListLineStyle::llsUnix, "readme.txt"},
        {dir, "QF", TListLineStyle::llsUnix, "\"pub\"/"},
        {columns, "is", TListLineStyle::llsUnix, "        77    3 c"},
        {nested, "", TListLineStyle::llsUnix, "c.txt"},
        {dir, "QFis", TListLineStyle::llsMSDOS, "pub"},
        {exec, "F", TListLineStyle::llsEPLF, "run"},
    };
    // Decorations appear only in Unix style. -Q quotes the name before the / is added, and links
    // get @ whether or not they point to folders. -i and -s put the inode and block columns before
    // the name. MS-DOS and EPLF styles ignore every switch.
    for (const auto& c : cases) EXPECT_EQ(NameLine(c.entry, {c.switches, kToday}, c.style), c.line) << c.switches;
}

// ------------------------------------------------------------------ fact lines

TEST(FactLine, FactsInTheirFixedOrder) {
    // UTC0 makes local and UTC times equal, so localOnly prints the same modify value.
    FixedZone zone("UTC0");
    const TDateTime modified = At(2007, 1, 5, 11, 3, 0);
    const TDateTime created = At(2006, 2, 3, 4, 5, 6, 7);
    const TFTPListOutputItem readme{.EntryName = "readme.txt", .EntrySize = 1234, .MTimeUtc = modified};
    const TFTPListOutputItem full{.EntryName = "x", .EntrySize = 1, .MTimeUtc = modified, .Owner = "anna",
                                  .Group = "staff", .CTimeUtc = created, .UniqueFact = "u1", .PermFact = "adfr",
                                  .OwnerMode = "rws", .GroupMode = "r-x", .OtherMode = "r-x", .WinAttrBits = 0x1F};
    const TFTPListOutputItem localOnly{.EntryName = "l", .MTimeLocal = modified};
    const TFTPListOutputItem cdir{.EntryName = ".", .EntryKind = Kind::ditDirectory};
    const TFTPListOutputItem pdir{.EntryName = "..", .EntryKind = Kind::ditDirectory};
    const TFTPListOutputItem dir{.EntryName = "pub", .EntryKind = Kind::ditDirectory};
    const TFTPListOutputItem link{.EntryName = "lnk", .EntryKind = Kind::ditSymbolicLink, .LinkTarget = "/t"};
    const TFTPListOutputItem bareLink{.EntryName = "bl", .EntryKind = Kind::ditSymbolicLinkDir};
    const TFTPListOutputItem nested{.EntryName = "sub/inner.txt", .EntrySize = 2};
    const uint16_t initial = mfType | mfModify | mfSize;
    const uint16_t all = 2047;
    struct Case {
        const TFTPListOutputItem& entry;
        uint16_t facts;
        const char* line;
    } cases[] = {
        {readme, initial, "size=1234;type=file;modify=20070105110300; readme.txt"},
        {readme, 0, "readme.txt"},
        {readme, mfType | mfModify, "type=file;modify=20070105110300; readme.txt"},
        {readme, mfSize, "size=1234; readme.txt"},
        {localOnly, mfModify, "modify=20070105110300; l"},
        {cdir, initial, "size=0;type=cdir; ."},
        {pdir, mfType, "type=pdir; .."},
        {dir, mfType, "type=dir; pub"},
        {link, mfType, "type=OS.unix=slink:/t; lnk"},
        {bareLink, mfType, "type=OS.unix=slink:bl; bl"},
        {nested, initial, "size=2;type=file; sub/inner.txt"},
        {readme, all,
         "size=1234;type=file;perm=;modify=20070105110300;UNIX.mode=0664;UNIX.owner=root;UNIX.group=root;"
         "windows.lastaccesstime=20070105110300;win32.ea=0x00000000; readme.txt"},
        {full, all,
         "size=1;type=file;perm=adfr;create=20060203040506.007;modify=20070105110300;UNIX.mode=4755;"
         "UNIX.owner=anna;UNIX.group=staff;unique=u1;windows.lastaccesstime=20070105110300;win32.ea=0x0000001F; x"},
        {dir, mfUnixMode | mfUnixOwner | mfUnixGroup, "UNIX.mode=0664;UNIX.owner=root;UNIX.group=root; pub"},
        {link, mfUnixMode, "UNIX.mode=0775; lnk"},
        {readme, mfUnique | mfCreate, " readme.txt"},
    };
    // Facts come in a fixed order whatever bits are set. A fact with no value, such as create or
    // unique on readme, is left out entirely, yet perm appears empty, and modify is absent when no
    // date is set. Fact lines keep the full path, unlike the other styles. A link's type names its
    // target, or the entry's own name when it has none. With every bit set, windows.lastaccesstime
    // repeats the modify time and rws gives UNIX.mode 4755.
    for (const auto& c : cases) EXPECT_EQ(FactLine(c.entry, c.facts), c.line) << c.facts;
}

TEST(ModeFromPermissions, OctalModes) {
    struct Case {
        const char* perms;
        int mode;
    } cases[] = {
        {"rw-rw-r--", 0664}, {"rwsr-xr-x", 04755}, {"rwSr--r--", 04644}, {"rwxrwsr-x", 02775},
        {"rwxr-Sr--", 02744}, {"rwxrwxrwt", 01777}, {"rw-rw-rwT", 01666}, {"---------", 0},
        {"rwxrwxrwx", 0777}, {"", 0}, {"rw", 0600}, {"r-xr-xr-x", 0555}, {"-w--w--w-", 0222},
    };
    // Each triad adds its r, w and x bits. s sets the set-id bit with execute and S sets it
    // without, and t and T do the same for the sticky bit. Missing triads count as empty, so rw
    // gives 0600 and an empty string gives 0.
    for (const auto& c : cases) EXPECT_EQ(ModeFromPermissions(c.perms), c.mode) << c.perms;
}

TEST(PathPieces, NamesParentsAndStripping) {
    // Both slash and backslash separate. NamePart takes what follows the last separator, so a
    // trailing separator leaves an empty name.
    EXPECT_EQ(NamePart("a/b\\c"), "c");
    EXPECT_EQ(NamePart("plain"), "plain");
    EXPECT_EQ(NamePart("dir/"), "");
    // ParentPath takes what precedes the last separator, and is empty when there is none.
    EXPECT_EQ(ParentPath("a/b\\c"), "a/b");
    EXPECT_EQ(ParentPath("plain"), "");
    // StripLeadingSeparator removes one leading separator of either kind, not a run of them.
    EXPECT_EQ(StripLeadingSeparator("/\\x"), "x");
    EXPECT_EQ(StripLeadingSeparator("//x"), "/x");
    EXPECT_EQ(StripLeadingSeparator("\\/x"), "/x");
    // IsDotEntry looks only at the name part, which must be exactly . or ..
    EXPECT_TRUE(IsDotEntry({.EntryName = "/."}));
    EXPECT_TRUE(IsDotEntry({.EntryName = "sub/.."}));
    EXPECT_FALSE(IsDotEntry({.EntryName = ".profile"}));
    EXPECT_FALSE(IsDotEntry({.EntryName = "..."}));
}

// -------------------------------------------------------------- whole listings

// A listing built from a table of entries, rendered with a fixed today.
struct ListingFixture {
    TFTPListOutput listing;

    // Add fills a new slot of the listing and returns the fixture, so calls can chain.
    ListingFixture& Add(TFTPListOutputItem entry) {
        listing.Add() = std::move(entry);
        return *this;
    }
    // Long renders the detailed form with the given switches and total flag against kToday.
    Lines Long(const char* switches, bool total = true) {
        listing.LsSwitches = switches;
        listing.WithTotalLine = total;
        Lines lines;
        RenderTreeListing(listing, true, kToday, lines);
        return lines;
    }
    // Names renders the short form with the total flag on. The total line still appears only when
    // the switches hold l, as the empty case shows.
    Lines Names(const char* switches) {
        listing.LsSwitches = switches;
        listing.WithTotalLine = true;
        Lines lines;
        RenderTreeListing(listing, false, kToday, lines);
        return lines;
    }
};

// What the service hands in for a home folder: ".", ".." and the entries in
// the order the file system returned them.
ListingFixture ServiceFolder() {
    // The entries are out of order and mix both dot entries, a dotfile, a folder and a file, so
    // sorting and filtering show in the results.
    ListingFixture f;
    f.Add({.EntryName = "readme.txt", .EntrySize = 1234, .MTimeLocal = kJan5})
        .Add({.EntryName = ".", .MTimeLocal = kJan5, .EntryKind = Kind::ditDirectory})
        .Add({.EntryName = "alpha", .MTimeLocal = kJan5, .EntryKind = Kind::ditDirectory})
        .Add({.EntryName = ".profile", .EntrySize = 10, .MTimeLocal = kJan5})
        .Add({.EntryName = "..", .MTimeLocal = kJan5, .EntryKind = Kind::ditDirectory});
    return f;
}

std::vector<std::string> LastWords(const Lines& lines) {
    std::vector<std::string> out;
    // The text after the last blank is the entry name, as long as names contain no blank.
    for (const std::string& l : lines) out.push_back(l.substr(l.rfind(' ') + 1));
    return out;
}

TEST(Listing, EmptyCollection) {
    ListingFixture f;
    // With no entries the long form still writes total 0 unless the total line is switched off.
    // The short form writes nothing unless l turns it into the long form.
    EXPECT_EQ(f.Long(""), Lines{"total 0"});
    EXPECT_EQ(f.Long("", false), Lines{});
    EXPECT_EQ(f.Names(""), Lines{});
    EXPECT_EQ(f.Names("l"), Lines{"total 0"});
}

TEST(Listing, ExampleOfTheDefaults) {
    ListingFixture f;
    f.Add({.EntryName = "readme.txt", .EntrySize = 1234, .MTimeLocal = kJan5})
        .Add({.EntryName = "pub", .MTimeLocal = kJan5, .EntryKind = Kind::ditDirectory});
    // The total is 0 because no entry sets Blocks, and pub sorts before readme.txt.
    EXPECT_EQ(f.Long("l"), (Lines{"total 0", "drw-rw-r--   1 root     root          512 Jan 05 14:03 pub",
                                  "-rw-rw-r--   1 root     root         1234 Jan 05 14:03 readme.txt"}));
}

TEST(Listing, DotEntriesAndNameOrder) {
    struct Case {
        const char* switches;
        bool details;
        std::vector<std::string> names;   // last word of each line after the total line
    } cases[] = {
        {"", true, {".profile", "alpha", "readme.txt"}},
        {"l", true, {".profile", "alpha", "readme.txt"}},
        {"la", true, {".", "..", ".profile", "alpha", "readme.txt"}},
        {"a", true, {".", "..", ".profile", "alpha", "readme.txt"}},
        {"laA", true, {".profile", "alpha", "readme.txt"}},
        {"laT", true, {".", "..", ".profile", "alpha", "readme.txt"}},
        {"", false, {".profile", "alpha", "readme.txt"}},
        {"a", false, {".", "..", ".profile", "alpha", "readme.txt"}},
    };
    // Without a the dot entries are dropped but the dotfile stays. A drops them again even after
    // a, and T changes nothing about which names appear or their order. . and .. come first, then
    // the other names.
    for (const Case& c : cases) {
        ListingFixture f = ServiceFolder();
        // Each case starts from a fresh folder. In the long form the total line is checked and
        // removed before the names are compared.
        Lines lines = c.details ? f.Long(c.switches) : f.Names(c.switches);
        if (c.details) {
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.front(), "total 0");
            lines.erase(lines.begin());
        }
        EXPECT_EQ(LastWords(lines), c.names) << c.switches << (c.details ? " long" : " names");
    }
}

TEST(Listing, NameListingWithLIsLong) {
    ListingFixture f = ServiceFolder();
    const Lines lines = f.Names("la");
    // With l the short form gives the long lines: the total plus five entries, dot entries first.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "total 0");
    EXPECT_EQ(lines[1], "drw-rw-r--   1 root     root          512 Jan 05 14:03 .");
    EXPECT_EQ(lines[5], "-rw-rw-r--   1 root     root         1234 Jan 05 14:03 readme.txt");
}

TEST(Listing, OtherLineStylesShowNoDotsAndNoTotal) {
    ListingFixture dos = ServiceFolder();
    dos.listing.LineStyle = TListLineStyle::llsMSDOS;
    // MS-DOS drops . and .. and the total line even with la, and its short form ignores l as well.
    EXPECT_EQ(dos.Long("la"), (Lines{"01-05-07  02:03PM                   10 .profile",
                                     "01-05-07  02:03PM       <DIR>          alpha",
                                     "01-05-07  02:03PM                 1234 readme.txt"}));
    EXPECT_EQ(dos.Names("la"), (Lines{".profile", "alpha", "readme.txt"}));

    ListingFixture eplf;
    eplf.Add({.EntryName = "b", .EntrySize = 1}).Add({.EntryName = "a", .EntryKind = Kind::ditDirectory});
    eplf.listing.LineStyle = TListLineStyle::llsEPLF;
    // EPLF also writes no total line and sorts a before b.
    EXPECT_EQ(eplf.Long("l"), (Lines{"+/,s0\ta", "+r,s1\tb"}));
}

TEST(Listing, TotalLineSumsBlocks) {
    ListingFixture f;
    f.Add({.EntryName = "a", .Blocks = 3}).Add({.EntryName = "b", .Blocks = 4});
    f.Add({.EntryName = "sub", .EntryKind = Kind::ditDirectory, .Blocks = 5});
    f.Add({.EntryName = "sub/c", .Blocks = 100});   // listed inside sub, not at the top
    // Only top-level entries count: 3 + 4 + 5 is 12, and the 100 blocks of sub/c are left out.
    EXPECT_EQ(f.Long("l").front(), "total 12");
}

TEST(Listing, DuplicatesIgnoringCaseKeepTheFirst) {
    ListingFixture f;
    f.Add({.EntryName = "Readme.TXT", .EntrySize = 1})
        .Add({.EntryName = "readme.txt", .EntrySize = 2})
        .Add({.EntryName = "docs", .EntrySize = 3})
        .Add({.EntryName = "Docs", .EntryKind = Kind::ditDirectory})
        .Add({.EntryName = "README.txt", .EntrySize = 4});
    // Folders are placed before files, so the folder "Docs" wins over the file "docs".
    EXPECT_EQ(f.Names(""), (Lines{"Docs", "Readme.TXT"}));
    // The long form adds the total line before Docs and the kept Readme.TXT.
    const Lines lines = f.Long("");
    ASSERT_EQ(lines.size(), 3u);
    // The size column ends in 1, the size of the first Readme.TXT, just before the date.
    EXPECT_NE(lines[2].find("       1 Dec"), std::string::npos) << lines[2];
}

TEST(Listing, EntriesInsideFoldersAreNotListedAtTheTop) {
    ListingFixture f;
    f.Add({.EntryName = "sub/inner.txt"})
        .Add({.EntryName = "missing/orphan.txt"})
        .Add({.EntryName = "/abs.txt"})
        .Add({.EntryName = "sub", .EntryKind = Kind::ditDirectory})
        .Add({.EntryName = "sub/deeper", .EntryKind = Kind::ditDirectory})
        .Add({.EntryName = "z.txt"});
    // Entries whose parent folder is not in the listing are dropped. A leading separator is
    // stripped, so /abs.txt shows at the top, and sub/deeper stays inside sub.
    EXPECT_EQ(f.Names(""), (Lines{"abs.txt", "sub", "z.txt"}));
}

TEST(Listing, CollectionOrderDoesNotChangeTheListing) {
    std::vector<TFTPListOutputItem> entries = {
        {.EntryName = "b"}, {.EntryName = "C"}, {.EntryName = "a"}, {.EntryName = ".x"},
        {.EntryName = "..", .EntryKind = Kind::ditDirectory}, {.EntryName = ".", .EntryKind = Kind::ditDirectory},
        {.EntryName = "D", .EntryKind = Kind::ditDirectory}, {.EntryName = "_"}, {.EntryName = "10"},
        {.EntryName = "9"},
    };
    // A seeded generator keeps the twenty shuffles the same on every run.
    std::mt19937 rng(7);
    Lines first;
    for (int round = 0; round < 20; ++round) {
        std::shuffle(entries.begin(), entries.end(), rng);
        ListingFixture f;
        for (const auto& e : entries) f.Add(e);
        const Lines lines = f.Names("a");
        if (round == 0) first = lines;
        // Every shuffle must give the first round's order.
        EXPECT_EQ(lines, first);
    }
    // The order goes by bytes after the two dot entries: .x, digits, capitals, underscore, then
    // small letters. So 10 precedes 9, and the folder D sits among the files.
    EXPECT_EQ(first, (Lines{".", "..", ".x", "10", "9", "C", "D", "_", "a", "b"}));
}

TEST(Listing, FactListingKeepsCollectionOrderAndClearsFirst) {
    FixedZone zone("UTC0");
    ListingFixture f = ServiceFolder();
    // A stale line shows that the renderer clears the output. RenderFactListing then keeps the
    // collection's order, dot entries included, with no sorting or filtering.
    Lines lines{"left over"};
    f.listing.RenderFactListing(lines, mfType);
    EXPECT_EQ(lines, (Lines{"type=file; readme.txt", "type=cdir; .", "type=dir; alpha", "type=file; .profile",
                            "type=pdir; .."}));
}

TEST(Listing, PublicRenderersUseToday) {
    // A date years back shows its year whatever today is.
    ListingFixture f;
    f.Add({.EntryName = "old", .EntrySize = 1, .MTimeLocal = kJan5Old});
    f.listing.WithTotalLine = true;
    f.listing.LsSwitches = "l";
    Lines lines;
    // RenderLongListing takes today from the clock, so only a date well in the past gives a stable
    // line.
    f.listing.RenderLongListing(lines);
    EXPECT_EQ(lines, (Lines{"total 0", "-rw-rw-r--   1 root     root            1 Jan 05  2006 old"}));
    lines.clear();
    f.listing.LsSwitches = "";
    // An empty switch string gives the short form with no total line.
    f.listing.RenderNameListing(lines);
    EXPECT_EQ(lines, Lines{"old"});
}

// ------------------------------------------------------------ tree and order

TEST(ListTree, NestedFoldersHoldTheirEntries) {
    TFTPListOutput listing;
    listing.Add() = {.EntryName = "a", .EntryKind = Kind::ditDirectory};
    listing.Add() = {.EntryName = "a/b", .EntryKind = Kind::ditDirectory};
    listing.Add() = {.EntryName = "a/b/c.txt"};
    listing.Add() = {.EntryName = "zz/y.txt"};
    // zz/y.txt has no zz folder in the listing, so the root keeps only folder a.
    auto root = BuildTree(listing, false);
    ASSERT_EQ(root->Folders.size(), 1u);
    ASSERT_EQ(root->Names.size(), 1u);
    EXPECT_EQ(root->Names[0].Path, "a");
    const TDirEntry& a = *root->Folders[0];
    ASSERT_EQ(a.Folders.size(), 1u);
    ASSERT_EQ(a.Names.size(), 1u);
    EXPECT_EQ(a.Names[0].Path, "a/b");
    const TDirEntry& b = *a.Folders[0];
    ASSERT_EQ(b.Names.size(), 1u);
    EXPECT_EQ(b.Names[0].Path, "a/b/c.txt");
    // Name holds only the name part and is compared as a C string. Entry points at the listing's
    // own item.
    EXPECT_STREQ(b.Names[0].Name, "c.txt");
    EXPECT_EQ(b.Names[0].Entry, &listing[2]);

    TFTPListOutputItem orphan{.EntryName = "q/r"};
    // AddNameToTree returns false when the parent folder is absent and true when it exists.
    EXPECT_FALSE(AddNameToTree(*root, "q/r", orphan));
    EXPECT_TRUE(AddNameToTree(*root, "a/b/d", orphan));
    EXPECT_FALSE(AddNameToTree(*root, "A/B/D", orphan));   // parent paths must match exactly
}

TEST(ListTree, FoldersAreSortedByPath) {
    TFTPListOutput listing;
    for (const char* name : {"c", "a", "b"}) listing.Add() = {.EntryName = name, .EntryKind = Kind::ditDirectory};
    auto root = BuildTree(listing, false);
    // SortTree orders the child folders by their path.
    SortTree(*root);
    ASSERT_EQ(root->Folders.size(), 3u);
    EXPECT_EQ(root->Folders[0]->Path, "a");
    EXPECT_EQ(root->Folders[1]->Path, "b");
    EXPECT_EQ(root->Folders[2]->Path, "c");
}

TEST(ListOrder, CompareNames) {
    struct Case {
        const char *a, *b;
        int sign;
    } cases[] = {
        {".", "..", -1}, {"..", ".", 1}, {".", ".", 0}, {"..", "..", 0}, {"..", ".a", -1}, {".", ".a", -1},
        {".z", "a", -1}, {"a", ".z", 1}, {".a", ".b", -1}, {"a", "b", -1}, {"B", "a", -1}, {"a", "a", 0},
        {"...", ".", 1},
    };
    // CompareNames returns -1, 0 or 1. . comes first and .. second, then byte order, so .z
    // precedes a, B precedes a, and ... sorts after . like any other name.
    for (const auto& c : cases) EXPECT_EQ(CompareNames(c.a, c.b), c.sign) << c.a << " vs " << c.b;
}

// The order of repeated adjacent swaps, written out plainly as the reference.
std::vector<const TFTPListOutputItem*> BubbleOrder(std::vector<TListedName> names) {
    for (size_t pass = 0; pass < names.size(); ++pass)
        for (size_t i = 0; i + 1 < names.size(); ++i)
            if (CompareNames(names[i].Name, names[i + 1].Name) > 0) std::swap(names[i], names[i + 1]);
    std::vector<const TFTPListOutputItem*> out;
    for (const auto& n : names) out.push_back(n.Entry);
    return out;
}

TEST(ListOrder, SortEqualsTheBubbleSortOnRandomNames) {
    std::mt19937 rng(12345);
    const std::vector<std::string> pieces = {".", "..", ".a", "a", "A", "b", "B", "_", "1", "10", "é", ".profile"};
    for (int trial = 0; trial < 300; ++trial) {
        // Between 1 and 40 names per trial.
        const size_t n = 1 + rng() % 40;
        std::vector<TFTPListOutputItem> items(n);
        for (auto& item : items) {
            // Short random names with many repeats, so that equal names must keep their order.
            item.EntryName = pieces[rng() % pieces.size()];
            // Only names other than . and .. get a suffix, so those two stay exact dot entries.
            if (rng() % 3 == 0 && item.EntryName != "." && item.EntryName != "..")
                item.EntryName += pieces[rng() % pieces.size()];
        }
        TDirEntry node;
        // Each TListedName points into items, which is not resized afterwards, so the pointers
        // stay valid while sorting.
        for (const auto& item : items) node.Names.push_back({item.EntryName, item.EntryName.c_str(), &item});
        const auto expected = BubbleOrder(node.Names);
        SortTree(node);
        std::vector<const TFTPListOutputItem*> got;
        for (const auto& name : node.Names) got.push_back(name.Entry);
        // Equal names must keep their relative order, which the item pointers reveal.
        ASSERT_EQ(got, expected) << "trial " << trial;
    }
}

TEST(ListOrder, SortEqualsTheBubbleSortOnALargerFolder) {
    std::mt19937 rng(99);
    // 3000 names of one to four characters drawn from seven characters repeat often. The bubble
    // reference makes about nine million comparisons in all.
    std::vector<TFTPListOutputItem> items(3000);
    for (auto& item : items) {
        const size_t len = 1 + rng() % 4;
        for (size_t i = 0; i < len; ++i) item.EntryName += "._aAbB0"[rng() % 7];
    }
    TDirEntry node;
    for (const auto& item : items) node.Names.push_back({item.EntryName, item.EntryName.c_str(), &item});
    const auto expected = BubbleOrder(node.Names);
    SortTree(node);
    std::vector<const TFTPListOutputItem*> got;
    for (const auto& name : node.Names) got.push_back(name.Entry);
    // SortTree must match the stable reference on a folder this large as well.
    EXPECT_EQ(got, expected);
}

}  // namespace
}  // namespace tessor::ftp::listing
