// The HELP column layout, the FEAT lines and the MLST fact selection as pure
// code: no sockets, only an engine object to read hooks and settings from.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "ftp/features.h"
#include "ftp/help_layout.h"
#include "info_test_host.h"

namespace tessor::ftp::infotest {
namespace {

// Rows as HELP prints them, from names written row by row.
std::string Rows(const std::vector<Lines>& rows) {
    std::string out;
    for (const auto& row : rows) {
        // Each row starts with four blanks and ends with a bare CR, no LF. Field gives a name its
        // column width, ten characters in the literals below, so Rows builds the expected text
        // from the same pieces HELP uses.
        out += "    ";
        for (const auto& n : row) out += Field(n);
        out += '\r';
    }
    return out;
}

TEST(HelpColumns, SmallLists) {
    // An empty list gives an empty string, not a lone CR. One to seven names all fit on a single
    // row.
    EXPECT_EQ(HelpColumns({}), "");
    EXPECT_EQ(HelpColumns({"ZONE"}), "    ZONE      \r");
    EXPECT_EQ(HelpColumns({"A", "B", "C", "D", "E"}), Rows({{"A", "B", "C", "D", "E"}}));
    EXPECT_EQ(HelpColumns({"A", "B", "C", "D", "E", "F"}), Rows({{"A", "B", "C", "D", "E", "F"}}));
    EXPECT_EQ(HelpColumns({"A", "B", "C", "D", "E", "F", "G"}), Rows({{"A", "B", "C", "D", "E", "F", "G"}}));
}

TEST(HelpColumns, LongNamesAreNotCut) {
    // VERYLONGNAME is twelve characters, wider than the ten-character column, so it is kept whole
    // and X starts right after it with no blank between.
    EXPECT_EQ(HelpColumns({"VERYLONGNAME", "X"}), "    VERYLONGNAMEX         \r");
}

TEST(HelpColumns, TwoFullRowsReadTopToBottom) {
    // Twelve names make two rows of six, filled column by column: a and b share the first column,
    // c and d the second.
    EXPECT_EQ(HelpColumns({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"}),
              Rows({{"a", "c", "e", "g", "i", "k"}, {"b", "d", "f", "h", "j", "l"}}));
    // Thirteen: the leftover name goes to the first row as a seventh column.
    EXPECT_EQ(HelpColumns({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m"}),
              Rows({{"a", "c", "e", "g", "i", "k", "m"}, {"b", "d", "f", "h", "j", "l"}}));
}

TEST(HelpColumns, EveryNameOnceWhenLeftoverExceedsRows) {
    // Eight names: one row of six plus two left over; none may be lost.
    EXPECT_EQ(HelpColumns({"a", "b", "c", "d", "e", "f", "g", "h"}),
              Rows({{"a", "b", "c", "d", "e", "f", "g", "h"}}));
    // For every count from 0 to 70, each generated name must occur exactly once in the text. This
    // range covers the empty list, single rows, and both a leftover larger than the row count
    // (eight names) and a smaller one (seventy names give eleven rows and four left over).
    for (size_t n = 0; n <= 70; ++n) {
        Lines names;
        for (size_t i = 0; i < n; ++i) names.push_back(std::string("N").append(std::to_string(i)));
        const std::string text = HelpColumns(names);
        for (const auto& name : names) {
            // The leading blank and the trailing padding tie the match to a whole column, so N1
            // cannot be found inside N10 to N19. Every name here is at most three characters, so
            // each column is preceded by a blank.
            const std::string padded = std::string(" ").append(Field(name));
            size_t first = text.find(padded);
            EXPECT_NE(first, std::string::npos) << n << " " << name;
            // A second hit past the first would mean the name was laid out twice.
            EXPECT_EQ(text.find(padded, first + 1), std::string::npos) << n << " " << name;
        }
    }
}

TEST(HelpColumns, SystemListGivesNineRows) {
    // Read the rows back into the sorted list (column by column), shuffle it,
    // sort it the way HELP does and lay it out again.
    Lines sorted;
    // Reading kSystemHelpRows column by column undoes the top-to-bottom layout. Up to seven
    // columns are read because rows that take leftover names have a seventh.
    for (size_t col = 0; col < 7; ++col)
        for (const auto& row : kSystemHelpRows)
            if (col < row.size()) sorted.push_back(row[col]);
    // 56 names make nine rows of six (54) with two left over, which fits the nine rows named by
    // the test.
    ASSERT_EQ(sorted.size(), 56u);
    Lines names = sorted;
    // A fixed seed keeps the shuffle the same on every run.
    std::shuffle(names.begin(), names.end(), std::mt19937(7));
    SortIgnoringCase(names);
    // The case-ignoring sort must rebuild exactly the order read from the rows, so HELP's own sort
    // and the column layout agree.
    EXPECT_EQ(names, sorted);
    EXPECT_EQ(HelpColumns(names), Rows(kSystemHelpRows));
}

// Comparison ignores case. beta comes before Gamma although G precedes b in ASCII, and ALPHA
// precedes alpha2 because it is its prefix.
TEST(SortIgnoringCase, MixedCase) {
    Lines names{"beta", "ALPHA", "Gamma", "alpha2"};
    SortIgnoringCase(names);
    EXPECT_EQ(names, (Lines{"ALPHA", "alpha2", "beta", "Gamma"}));
}

TEST(Features, ServiceHooksGiveTheFourteenLines) {
    TFTPServer server;
    AssignServiceHooks(server.Events);
    // Selecting type, modify and size stars all three facts in the MLST line. The fourteen
    // features are the lines between the header and the closing line, Compliance Level included.
    // The false argument is the msdosDirStyle flag.
    EXPECT_EQ(FeatureLines(server, mfType | mfModify | mfSize, false),
              (Lines{"Extensions supported:", "COMB target;source_list", "EPRT", "EPSV", "LIST -laT",
                     "MFF Unix.group;", "MLSD", "MLST size*;Type*;Modify*;", "REST STREAM", "SITE ZONE;CHGRP",
                     "SIZE", "SPSV", "STAT -laT", "TVFS", "Compliance Level: 20020901 (IETF mlst-16)",
                     "End of extentions."}));
}

TEST(Features, BareEngine) {
    TFTPServer server;
    // With no hooks set only the fixed features remain: no COMB, LIST, MFF, MLSD, MLST, SIZE or
    // STAT, and SITE offers ZONE alone.
    EXPECT_EQ(FeatureLines(server, mfType, false),
              (Lines{"Extensions supported:", "EPRT", "EPSV", "REST STREAM", "SITE ZONE", "SPSV", "TVFS",
                     "Compliance Level: 20020901 (IETF mlst-16)", "End of extentions."}));
}

TEST(Features, EveryOptionalHook) {
    TFTPServer server;
    auto& e = server.Events;
    AssignServiceHooks(e);
    e.OnClientID = [](Ctx&, Str) {};
    e.OnGetFileDate = [](Ctx&, Str, TDateTime&) {};
    e.OnSetModifiedTime = [](Ctx&, Str, TDateTime&) {};
    e.OnSetCreationTime = [](Ctx&, Str, TDateTime&) {};
    e.OnSiteCHMOD = [](Ctx&, int&, Str, bool&) {};
    e.OnSiteCHOWN = [](Ctx&, std::string&, std::string&, Str, bool&) {};
    e.OnSiteUMASK = [](Ctx&, int&, bool&) {};
    e.OnSetATTRIB = [](Ctx&, uint32_t&, Str, bool&) {};
    e.OnSiteUTIME = [](Ctx&, Str, TDateTime&, TDateTime&, TDateTime&, bool&) {};
    e.OnCRCFile = [](Ctx&, Str, std::unique_ptr<TStream>&) {};
    // A DOS listing format together with msdosDirStyle true cuts LIST and STAT down to -l, the
    // same pairing UnixSwitchesAllowed refuses below.
    server.DirFormat = TFTPDirFormat::ftpdfDOS;
    // With custom path processing, TVFS is not announced.
    server.PathProcessing = TFTPPathProcessing::ftppCustom;
    // These two MLSD flags add Perm and Unique to the MLST line. Of the selection, only size and
    // Unique are starred, while Type and Modify stay plain.
    server.MLSDFacts = mlsdPerms | mlsdUniqueID;
    EXPECT_EQ(FeatureLines(server, mfSize | mfUnique, /*msdosDirStyle=*/true),
              (Lines{"Extensions supported:", "CLNT", "COMB target;source_list", "EPRT", "EPSV", "LIST -l", "MDTM",
                     "MDTM YYYYMMDDHHMMSS filename", "MFCT",
                     "MFF Create;Modify;Unix.mode;Unix.owner;Unix.group;Windows.lastaccesstime;Win32.ea;", "MFMT",
                     "MLSD", "MLST size*;Type;Perm;Modify;Unique*;", "REST STREAM",
                     "SITE ZONE;ATTRIB;UMASK;CHMOD;DIRSTYLE;UTIME;CHOWN;CHGRP", "SIZE", "SPSV", "STAT -l",
                     "XCRC filename;start;end", "XMD5 filename;start;end",
                     "Compliance Level: 20020901 (IETF mlst-16)", "End of extentions."}));
}

TEST(Features, UnixSwitchesFollowDirFormat) {
    TFTPServer server;
    struct Case { TFTPDirFormat format; bool msdos; bool allowed; };
    // In these combinations the Unix format allows the switches in both styles and DOS allows them
    // only without the MS-DOS directory style. OS-dependent with that style, EPLF and custom do
    // not allow them.
    const Case cases[] = {
        {TFTPDirFormat::ftpdfUnix, false, true},        {TFTPDirFormat::ftpdfUnix, true, true},
        {TFTPDirFormat::ftpdfDOS, false, true},         {TFTPDirFormat::ftpdfDOS, true, false},
        {TFTPDirFormat::ftpdfOSDependent, true, false}, {TFTPDirFormat::ftpdfEPLF, false, false},
        {TFTPDirFormat::ftpdfCustom, false, false},
    };
    for (const auto& c : cases) {
        server.DirFormat = c.format;
        // The format is streamed as an int with the style flag, so a failing case names itself.
        EXPECT_EQ(UnixSwitchesAllowed(server, c.msdos), c.allowed) << int(c.format) << c.msdos;
    }
}

TEST(MlstOptions, SelectionAndConfirmation) {
    TFTPServer server;
    struct Case { std::string options; std::optional<TMlstFacts> selected; std::string text; };
    // Names match ignoring case, and unknown names, names this engine does not offer and empty
    // items are dropped. A blank after a semicolon rejects the whole string. The confirmation
    // lists facts as size, type, modify whatever order they were given in, and an empty selection
    // gives just MLST OPTS.
    const Case cases[] = {
        {"type;size;modify;", mfType | mfSize | mfModify, "MLST OPTS size;type;modify;"},
        {"size;type", mfType | mfSize, "MLST OPTS size;type;"},
        {"SIZE;TyPe;", mfType | mfSize, "MLST OPTS size;type;"},
        {"", 0, "MLST OPTS"},
        {"perm;", 0, "MLST OPTS"},                    // not offered by this engine
        {"bogus;;size", mfSize, "MLST OPTS size;"},
        {"type; size;", std::nullopt, ""},
        {"type;\tsize;", mfType, "MLST OPTS type;"},  // a tab is no blank; "\tSIZE" names nothing
    };
    for (const auto& c : cases) {
        auto got = ParseMlstOptions(server, c.options);
        ASSERT_EQ(got.has_value(), c.selected.has_value()) << c.options;
        // A rejected string has nothing to compare, and the assertion above already checked that
        // rejection was expected.
        if (!got) continue;
        EXPECT_EQ(*got, *c.selected) << c.options;
        EXPECT_EQ(MlstOptsText(*got), c.text) << c.options;
    }
}

TEST(MlstOptions, OptionalFactsWhenEnabled) {
    TFTPServer server;
    server.MLSDFacts = mlsdPerms | mlsdUnixModes | mlsdFileLastAccessTime;
    // Only facts enabled in MLSDFacts can be selected. unique and win32.ea are asked for but not
    // enabled, so they are dropped without rejecting the string.
    auto got = ParseMlstOptions(server, "perm;unix.mode;windows.lastaccesstime;unique;win32.ea");
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, mfPerm | mfUnixMode | mfLastAccess);
    EXPECT_EQ(MlstOptsText(*got), "MLST OPTS perm;UNIX.mode;windows.lastaccesstime;");
    EXPECT_EQ(AvailableMlstFacts(server), mfSize | mfType | mfModify | mfPerm | mfUnixMode | mfLastAccess);
    // The feature line lists every available fact in its fixed order and stars only the selected
    // ones. Here size, Type and Modify are available but not selected.
    EXPECT_EQ(MlstFeatureLine(server, *got), "MLST size;Type;Perm*;Modify;UNIX.mode*;Windows.lastaccesstime*;");
}

TEST(SiteHelp, NamesFollowHooks) {
    TFTPServer server;
    // A bare engine offers only ZONE. Each SITE hook adds its name, the DOS format adds DIRSTYLE,
    // and the names come back sorted.
    EXPECT_EQ(SiteHelpNames(server), (Lines{"ZONE"}));
    server.Events.OnSetATTRIB = [](Ctx&, uint32_t&, Str, bool&) {};
    server.Events.OnSiteCHMOD = [](Ctx&, int&, Str, bool&) {};
    server.Events.OnSiteUMASK = [](Ctx&, int&, bool&) {};
    server.DirFormat = TFTPDirFormat::ftpdfDOS;
    EXPECT_EQ(SiteHelpNames(server), (Lines{"ATTRIB", "CHMOD", "DIRSTYLE", "UMASK", "ZONE"}));
}

}  // namespace
}  // namespace tessor::ftp::infotest
