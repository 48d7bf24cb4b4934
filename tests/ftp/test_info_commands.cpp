// HELP layout, FEAT lines and MLST fact selection as pure code, then the
// informational, OPTS, SITE and security commands through the in-process engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <cstdlib>
#include <ctime>

#include "engine_fixture.h"
#include "ftp/features.h"
#include "ftp/help_layout.h"
#include "ftp/server.h"
#include "ftp/server_context.h"

namespace tessor::ftp {
namespace {

using Lines = std::vector<std::string>;

// The hooks the service assigns, as no-ops: the engine decides what it offers
// from which hooks are present.
void AssignServiceHooks(TFTPServerEvents& e) {
    e.OnUserLogin = [](Ctx&, Str, Str, bool& ok) { ok = true; };
    e.OnLoginSuccessBanner = [](Ctx&, TReplyFTP&) {};
    e.OnQuitBanner = [](Ctx&, TReplyFTP&) {};
    e.OnPASVReply = [](Ctx&, std::string&, uint16_t&, TIPVersion) {};
    e.OnChangeDirectory = [](Ctx&, std::string&) {};
    e.OnListDirectory = [](Ctx&, Str, TFTPListOutput&, Str, Str) {};
    e.OnGetFileSize = [](Ctx&, Str, int64_t& size) { size = -1; };
    e.OnRetrieveFile = [](Ctx&, Str, std::unique_ptr<TStream>&) {};
    e.OnStoreFile = [](Ctx&, Str, bool, std::unique_ptr<TStream>&) {};
    e.OnDeleteFile = [](Ctx&, Str) {};
    e.OnRenameFile = [](Ctx&, Str, Str) {};
    e.OnMakeDirectory = [](Ctx&, std::string&) {};
    e.OnRemoveDirectory = [](Ctx&, std::string&) {};
    e.OnFileExistCheck = [](Ctx&, Str, bool&) {};
    e.OnCustomListDirectory = [](Ctx&, Str, std::vector<std::string>&, Str, Str) {};
    e.OnCustomPathProcess = [](Ctx&, std::string&) {};
    e.OnMLST = [](Ctx&, Str, TFTPListOutput&) {};
    e.OnSiteCHGRP = [](Ctx&, std::string&, Str, bool&) {};
    e.OnStat = [](Ctx&, std::vector<std::string>&) {};
    e.OnCombineFiles = [](Ctx&, Str, const std::vector<std::string>&) {};
}

std::string Field(const std::string& name) {
    return name.size() >= 10 ? name : name + std::string(10 - name.size(), ' ');
}

// Rows as HELP prints them, from names written row by row.
std::string Rows(const std::vector<Lines>& rows) {
    std::string out;
    for (const auto& row : rows) {
        out += "    ";
        for (const auto& n : row) out += Field(n);
        out += '\r';
    }
    return out;
}

// The nine HELP rows of this system, row by row.
const std::vector<Lines> kSystemHelpRows = {
    {"ABOR", "EPRT", "MLSD", "NOOP", "RETR", "STOR", "XPWD"},
    {"ACCT*", "EPSV", "MLST", "OPTS", "RMD", "STOU", "XRMD"},
    {"ALLO", "FEAT", "MODE", "PASS", "RNFR", "STRU"},
    {"APPE", "HELP", "MRCP*", "PASV", "RNTO", "SYST"},
    {"CDUP", "LIST", "MRSQ*", "PORT", "SITE", "TYPE"},
    {"CLNT", "MAIL*", "MSAM*", "PWD", "SIZE", "USER"},
    {"COMB", "MFCT", "MSND*", "QUIT", "SMNT", "XCUP"},
    {"CWD", "MKD", "MSOM*", "REIN", "SPSV", "XCWD"},
    {"DELE", "MLFL*", "NLST", "REST", "STAT", "XMKD"},
};

TEST(HelpColumns, SmallLists) {
    EXPECT_EQ(HelpColumns({}), "");
    EXPECT_EQ(HelpColumns({"ZONE"}), "    ZONE      \r");
    EXPECT_EQ(HelpColumns({"A", "B", "C", "D", "E"}), Rows({{"A", "B", "C", "D", "E"}}));
    EXPECT_EQ(HelpColumns({"A", "B", "C", "D", "E", "F"}), Rows({{"A", "B", "C", "D", "E", "F"}}));
    EXPECT_EQ(HelpColumns({"A", "B", "C", "D", "E", "F", "G"}), Rows({{"A", "B", "C", "D", "E", "F", "G"}}));
}

TEST(HelpColumns, LongNamesAreNotCut) {
    EXPECT_EQ(HelpColumns({"VERYLONGNAME", "X"}), "    VERYLONGNAMEX         \r");
}

TEST(HelpColumns, TwoFullRowsReadTopToBottom) {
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
    for (size_t n = 0; n <= 70; ++n) {
        Lines names;
        for (size_t i = 0; i < n; ++i) names.push_back("N" + std::to_string(i));
        const std::string text = HelpColumns(names);
        for (const auto& name : names) {
            const std::string padded = " " + Field(name);
            size_t first = text.find(padded);
            EXPECT_NE(first, std::string::npos) << n << " " << name;
            EXPECT_EQ(text.find(padded, first + 1), std::string::npos) << n << " " << name;
        }
    }
}

TEST(HelpColumns, SystemListGivesNineRows) {
    // Read the rows back into the sorted list (column by column), shuffle it,
    // sort it the way HELP does and lay it out again.
    Lines sorted;
    for (size_t col = 0; col < 7; ++col)
        for (const auto& row : kSystemHelpRows)
            if (col < row.size()) sorted.push_back(row[col]);
    ASSERT_EQ(sorted.size(), 56u);
    Lines names = sorted;
    std::shuffle(names.begin(), names.end(), std::mt19937(7));
    SortIgnoringCase(names);
    EXPECT_EQ(names, sorted);
    EXPECT_EQ(HelpColumns(names), Rows(kSystemHelpRows));
}

TEST(SortIgnoringCase, MixedCase) {
    Lines names{"beta", "ALPHA", "Gamma", "alpha2"};
    SortIgnoringCase(names);
    EXPECT_EQ(names, (Lines{"ALPHA", "alpha2", "beta", "Gamma"}));
}

TEST(Features, ServiceHooksGiveTheFourteenLines) {
    TFTPServer server;
    AssignServiceHooks(server.Events);
    EXPECT_EQ(FeatureLines(server, mfType | mfModify | mfSize, false),
              (Lines{"Extensions supported:", "COMB target;source_list", "EPRT", "EPSV", "LIST -laT",
                     "MFF Unix.group;", "MLSD", "MLST size*;Type*;Modify*;", "REST STREAM", "SITE ZONE;CHGRP",
                     "SIZE", "SPSV", "STAT -laT", "TVFS", "Compliance Level: 20020901 (IETF mlst-16)",
                     "End of extentions."}));
}

TEST(Features, BareEngine) {
    TFTPServer server;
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
    server.DirFormat = TFTPDirFormat::ftpdfDOS;
    server.PathProcessing = TFTPPathProcessing::ftppCustom;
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
    const Case cases[] = {
        {TFTPDirFormat::ftpdfUnix, false, true},        {TFTPDirFormat::ftpdfUnix, true, true},
        {TFTPDirFormat::ftpdfDOS, false, true},         {TFTPDirFormat::ftpdfDOS, true, false},
        {TFTPDirFormat::ftpdfOSDependent, true, false}, {TFTPDirFormat::ftpdfEPLF, false, false},
        {TFTPDirFormat::ftpdfCustom, false, false},
    };
    for (const auto& c : cases) {
        server.DirFormat = c.format;
        EXPECT_EQ(UnixSwitchesAllowed(server, c.msdos), c.allowed) << int(c.format) << c.msdos;
    }
}

TEST(MlstOptions, SelectionAndConfirmation) {
    TFTPServer server;
    struct Case { std::string options; std::optional<TMlstFacts> selected; std::string text; };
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
        if (!got) continue;
        EXPECT_EQ(*got, *c.selected) << c.options;
        EXPECT_EQ(MlstOptsText(*got), c.text) << c.options;
    }
}

TEST(MlstOptions, OptionalFactsWhenEnabled) {
    TFTPServer server;
    server.MLSDFacts = mlsdPerms | mlsdUnixModes | mlsdFileLastAccessTime;
    auto got = ParseMlstOptions(server, "perm;unix.mode;windows.lastaccesstime;unique;win32.ea");
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, mfPerm | mfUnixMode | mfLastAccess);
    EXPECT_EQ(MlstOptsText(*got), "MLST OPTS perm;UNIX.mode;windows.lastaccesstime;");
    EXPECT_EQ(AvailableMlstFacts(server), mfSize | mfType | mfModify | mfPerm | mfUnixMode | mfLastAccess);
    EXPECT_EQ(MlstFeatureLine(server, *got), "MLST size;Type;Perm*;Modify;UNIX.mode*;Windows.lastaccesstime*;");
}

TEST(SiteHelp, NamesFollowHooks) {
    TFTPServer server;
    EXPECT_EQ(SiteHelpNames(server), (Lines{"ZONE"}));
    server.Events.OnSetATTRIB = [](Ctx&, uint32_t&, Str, bool&) {};
    server.Events.OnSiteCHMOD = [](Ctx&, int&, Str, bool&) {};
    server.Events.OnSiteUMASK = [](Ctx&, int&, bool&) {};
    server.DirFormat = TFTPDirFormat::ftpdfDOS;
    EXPECT_EQ(SiteHelpNames(server), (Lines{"ATTRIB", "CHMOD", "DIRSTYLE", "UMASK", "ZONE"}));
}

// --- through the engine ----------------------------------------------------

using testing::EngineFixture;
using testing::TestClient;
using testing::TestReply;

// The engine as the service configures it: the service's hooks (as no-ops) and
// a login for bob.
class InfoTest : public EngineFixture {
protected:
    void SetUp() override {
        AssignServiceHooks(Server.Events);
        Server.Events.OnUserLogin = SimpleLogin("bob", "secret");
    }
    TestClient LoggedIn() {
        TestClient c = Connect();
        LogIn(c, "bob", "secret");
        return c;
    }
    // Sends each line and compares the whole reply.
    struct Exchange { std::string line; Lines reply; };
    void Check(TestClient& c, const std::vector<Exchange>& table) {
        for (const auto& x : table) EXPECT_EQ(c.Command(x.line).Lines, x.reply) << x.line;
    }
};

std::string NotImplemented(const std::string& word) { return "\"" + word + "\" Command not implemented."; }

// The server's offset from UTC in minutes, worked out without tm_gmtoff.
int OffsetMinutes() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return static_cast<int>((timegm(&local) - now) / 60);
}

std::string ZoneText(int minutes) {
    return "UTC" + std::string(minutes >= 0 ? "+" : "") + std::to_string(minutes);
}

TEST_F(InfoTest, HelpListsTheSystemCommandsInNineRows) {
    Start();
    TestClient c = Connect();   // no login needed
    Lines expected{"214-The following commands are recognized (* => unimplemented, + => extension)."};
    for (const auto& row : kSystemHelpRows) {
        std::string line = "214-    ";
        for (const auto& n : row) line += Field(n);
        expected.push_back(line);
    }
    expected.push_back("214 ");
    EXPECT_EQ(c.Command("HELP").Lines, expected);
}

TEST_F(InfoTest, HelpEndOfHelpLineReplacesTheEmptyLastLine) {
    Server.EndOfHelpLine = "See the manual.";
    Start();
    TestClient c = Connect();
    TestReply r = c.Command("HELP");
    ASSERT_EQ(r.Lines.size(), 11u);
    EXPECT_EQ(r.Lines[9], "214-    DELE      MLFL*     NLST      REST      STAT      XMKD      ");
    EXPECT_EQ(r.Last(), "214 See the manual.");
}

TEST_F(InfoTest, HelpForOneCommand) {
    Start();
    TestClient c = Connect();
    Check(c, {
        {"HELP user", {"214 Syntax: USER <sp> username"}},
        {"help SIZE", {"214 Syntax: SIZE <sp> path-name"}},
        {"HELP ACCT", {"214 ACCT        (specify account); unimplemented."}},
    });
}

TEST_F(InfoTest, HelpRefusesWhatItDoesNotList) {
    Start();
    TestClient c = Connect();
    Check(c, {
        {"HELP site", {"214 Ok"}},                        // listed, but without a help text
        {"HELP xyz", {"502 Unknown command XYZ."}},
        {"HELP AUTH", {"502 Unknown command AUTH."}},     // TLS only
        {"HELP P@SW", {"502 Unknown command P@SW."}},     // not visible
        {"HELP mdtm", {"502 Unknown command MDTM."}},     // no date hook
        {"HELP MD5", {"502 Unknown command MD5."}},       // no checksum hook
        {"HELP COMB", {"214 Syntax: COMB \"[file-name]\" [start] [finish]"}},
        {"HELP user extra words", {"214 Syntax: USER <sp> username"}},
    });
}

TEST_F(InfoTest, FeatBeforeLoginListsTheFourteenFeatures) {
    Start();
    TestClient c = Connect();
    EXPECT_EQ(c.Command("FEAT").Lines,
              (Lines{"211-Extensions supported:", " COMB target;source_list", " EPRT", " EPSV", " LIST -laT",
                     " MFF Unix.group;", " MLSD", " MLST size*;Type*;Modify*;", " REST STREAM", " SITE ZONE;CHGRP",
                     " SIZE", " SPSV", " STAT -laT", " TVFS", " Compliance Level: 20020901 (IETF mlst-16)",
                     "211 End of extentions."}));
}

TEST_F(InfoTest, SiteHelpLinesAfterLogin) {
    Start();
    TestClient c = Connect();
    Check(c, {{"SITE HELP", {"530 Not logged in."}}});
    LogIn(c, "bob", "secret");
    Check(c, {{"SITE HELP", {"214-The following SITE commands are supported:", "214     ZONE      "}},
              {"site help me", {"214-The following SITE commands are supported:", "214     ZONE      "}}});
}

TEST_F(InfoTest, OptsMlstSelectsTheFactsFeatShows) {
    Start();
    TestClient c = Connect();   // OPTS works before login
    Check(c, {
        {"OPTS MLST type; size;", {"501 Invalid MLST options"}},
        {"OPTS MLST size;type", {"200 MLST OPTS size;type;"}},
    });
    TestReply feat = c.Command("FEAT");
    ASSERT_EQ(feat.Lines.size(), 16u);
    EXPECT_EQ(feat.Lines[7], " MLST size*;Type*;Modify;");
    Check(c, {
        {"opts mlst MODIFY;", {"200 MLST OPTS modify;"}},
        {"OPTS MLST perm;", {"200 MLST OPTS"}},
        {"OPTS MLST", {"200 MLST OPTS"}},
    });
    EXPECT_EQ(c.Command("FEAT").Lines[7], " MLST size;Type;Modify;");
    Check(c, {
        {"OPTS MLST type;size;modify;", {"200 MLST OPTS size;type;modify;"}},
        {"OPTS UTF8 ON", {"501 Option not recognized."}},
        {"OPTS", {"501 Option not recognized."}},
        {"OPTS MLSTX", {"501 Option not recognized."}},
    });
    EXPECT_EQ(c.Command("FEAT").Lines[7], " MLST size*;Type*;Modify*;");
}

TEST_F(InfoTest, OptsMlstNeedsTheListingHook) {
    Server.Events.OnListDirectory = nullptr;
    Start();
    TestClient c = Connect();
    Check(c, {{"OPTS MLST size;", {"501 Option not recognized."}}});
}

TEST_F(InfoTest, SystAndStatNeedLogin) {
    Start();
    TestClient c = Connect();
    Check(c, {{"SYST", {"530 Not logged in."}}, {"STAT", {"530 Not logged in."}}});
    LogIn(c, "bob", "secret");
    Check(c, {{"SYST", {"215 UNIX Type: L8"}}, {"STAT", {"211 End of Status"}}, {"stat", {"211 End of Status"}}});
}

struct SystCase { TFTPDirFormat format; std::string systId; std::string reply; };

class SystTest : public InfoTest, public ::testing::WithParamInterface<SystCase> {};

TEST_P(SystTest, FollowsDirFormat) {
    Server.DirFormat = GetParam().format;
    Server.CustomSystID = GetParam().systId;
    Start();
    TestClient c = LoggedIn();
    EXPECT_EQ(c.Command("SYST").Lines, Lines{GetParam().reply});
}

INSTANTIATE_TEST_SUITE_P(Formats, SystTest, ::testing::Values(
    SystCase{TFTPDirFormat::ftpdfUnix, "", "215 UNIX Type: L8"},
    SystCase{TFTPDirFormat::ftpdfDOS, "", "215 Windows_NT"},
    SystCase{TFTPDirFormat::ftpdfOSDependent, "", "215 Windows_NT"},
    SystCase{TFTPDirFormat::ftpdfEPLF, "", "215 UNIX Type: L8"},
    SystCase{TFTPDirFormat::ftpdfCustom, "MYOS", "215 MYOS"},
    SystCase{TFTPDirFormat::ftpdfCustom, "  ", "550 \"SYST\" Command not implemented."}));

TEST_F(InfoTest, SwitchedOffSystAndStat) {
    Server.FTPSecurityOptions.DisableSYSTCommand = true;
    Server.FTPSecurityOptions.DisableSTATCommand = true;
    Start();
    TestClient c = Connect();
    // The switch is tested before the login gate.
    Check(c, {{"SYST", {"550 " + NotImplemented("SYST")}}, {"STAT", {"550 " + NotImplemented("STAT")}}});
    LogIn(c, "bob", "secret");
    Check(c, {{"SYST", {"550 " + NotImplemented("SYST")}}, {"STAT", {"550 " + NotImplemented("STAT")}}});
}

TEST_F(InfoTest, StatShowsWhatTheHookReports) {
    Server.Events.OnStat = [](Ctx&, std::vector<std::string>& info) {
        info = {"  Connected to host", "   Logged in as bob"};
    };
    Start();
    TestClient c = LoggedIn();
    EXPECT_EQ(c.Command("STAT").Lines,
              (Lines{"211-Connected to host", "      Logged in as bob", "211 End of Status"}));
}

TEST_F(InfoTest, StatWithPathListsUnlessAChannelIsPrepared) {
    std::vector<std::string> listed;
    Server.Events.OnListDirectory = [&listed](Ctx&, Str path, TFTPListOutput&, Str, Str) { listed.push_back(path); };
    Start();
    TestClient c = LoggedIn();
    TestReply listing = c.Command("STAT /docs");
    ASSERT_FALSE(listing.Lines.empty());
    EXPECT_EQ(listing.Lines.front().substr(0, 4), "213-");
    EXPECT_EQ(listing.Last(), "213 End of Status");
    EXPECT_EQ(listed, (Lines{"/docs/"}));
    // With a data channel prepared the same line gets the status form.
    ASSERT_EQ(c.Command("PASV").Code, 227);
    EXPECT_EQ(c.Command("STAT /docs").Lines, Lines{"211 End of Status"});
    EXPECT_EQ(listed.size(), 1u);
}

TEST_F(InfoTest, ClntIsNotedAndPassedOn) {
    std::string seen;
    Server.Events.OnClientID = [&seen](Ctx&, Str id) { seen = id; };
    Start();
    TestClient c = Connect();
    Check(c, {{"CLNT My Client 1.0", {"200 Noted."}}});
    EXPECT_EQ(seen, "My Client 1.0");
}

TEST_F(InfoTest, ClntWithoutHook) {
    Start();
    TestClient c = Connect();
    Check(c, {{"CLNT x", {"200 Noted."}}, {"CLNT", {"200 Noted."}}});
}

TEST_F(InfoTest, SecurityExtensionsWithoutTls) {
    Start();
    TestClient c = Connect();
    const std::vector<Exchange> table = {
        {"AUTH TLS", {"500 'AUTH TLS': command not understood."}},
        {"auth ssl", {"500 'AUTH ssl': command not understood."}},
        {"PBSZ 0", {"500 'PBSZ 0': command not understood."}},
        {"CCC", {"500 'CCC': command not understood."}},
        {"CPSV", {"500 'CPSV': command not understood."}},
        {"MIC abc", {"500 'MIC abc': command not understood."}},
        {"CONF abc", {"500 'CONF abc': command not understood."}},
        {"ENC abc", {"500 'ENC abc': command not understood."}},
        {"PROT P", {"550 " + NotImplemented("PROT")}},
        {"SSCN ON", {"550 " + NotImplemented("SSCN")}},
        {"ACCT x", {"502 " + NotImplemented("ACCT")}},
        {"MAIL x", {"502 " + NotImplemented("MAIL")}},
    };
    Check(c, table);          // before login
    LogIn(c, "bob", "secret");
    Check(c, table);          // and after
}

TEST_F(InfoTest, SiteZoneAnswersWithoutLogin) {
    Start();
    TestClient c = Connect();
    Check(c, {{"SITE ZONE", {"210 " + ZoneText(OffsetMinutes())}}});
}

TEST_F(InfoTest, SiteZoneFollowsTheTimeZone) {
    const char* saved = std::getenv("TZ");
    const std::string previous = saved ? saved : "";
    Start();
    TestClient c = Connect();
    struct Case { const char* tz; const char* reply; };
    for (const Case& k : {Case{"XYZ5", "210 UTC-300"}, Case{"XYZ-3", "210 UTC+180"}, Case{"UTC0", "210 UTC+0"},
                          Case{"XYZ-5:30", "210 UTC+330"}}) {
        setenv("TZ", k.tz, 1);
        EXPECT_EQ(c.Command("SITE ZONE").Last(), k.reply) << k.tz;
    }
    if (saved) setenv("TZ", previous.c_str(), 1); else unsetenv("TZ");
    tzset();
}

TEST_F(InfoTest, SiteAsTheServiceConfiguresIt) {
    std::vector<std::pair<std::string, std::string>> chgrp;
    Server.Events.OnSiteCHGRP = [&chgrp](Ctx&, std::string& group, Str file, bool&) { chgrp.emplace_back(group, file); };
    Start();
    TestClient c = Connect();
    Check(c, {
        {"SITE CHGRP staff a.txt", {"530 Not logged in."}},
        {"SITE CHMOD 755 a.txt", {"530 Not logged in."}},
        {"SITE UTIME x a.txt", {"530 Not logged in."}},
        {"site foo bar", {"500 'SITE foo bar': command not understood."}},
        {"SITE", {"500 'SITE ': command not understood."}},
    });
    EXPECT_TRUE(chgrp.empty());
    LogIn(c, "bob", "secret");
    Check(c, {
        {"SITE CHGRP staff a.txt", {"200 CHGRP staff a.txt Command successful."}},
        {"site chgrp wheel /x/y z.txt", {"200 chgrp wheel /x/y z.txt Command successful."}},
        {"SITE CHMOD 755 a.txt", {"500 Invalid SITE command."}},
        {"SITE ATTRIB +R a.txt", {"500 Invalid SITE command."}},
        {"SITE UMASK 022", {"550 " + NotImplemented("UMASK")}},
        {"SITE UMASK", {"550 " + NotImplemented("UMASK")}},
        {"SITE UTIME x a.txt", {"500 'UTIME x a.txt': command not understood."}},
        {"SITE UTIME", {"500 'UTIME': command not understood."}},
        {"SITE UTIME 20240231120000 a.txt", {"500 'UTIME 20240231120000 a.txt': command not understood."}},
        // Well-formed, but nothing could change the time: refused, not reported done.
        {"SITE UTIME 20240115120000 a.txt", {"500 Invalid SITE command."}},
        {"SITE CHOWN bob a.txt", {"500 Invalid SITE command."}},
        {"SITE ZONE", {"210 " + ZoneText(OffsetMinutes())}},
        {"SITE DIRSTYLEX", {"500 'SITE DIRSTYLEX': command not understood."}},
    });
    ASSERT_EQ(chgrp.size(), 2u);
    EXPECT_EQ(chgrp[0], (std::pair<std::string, std::string>{"staff", "/a.txt"}));
    EXPECT_EQ(chgrp[1], (std::pair<std::string, std::string>{"wheel", "/x/y z.txt"}));
}

// A host that assigns every SITE hook and records what it was told.
class SiteHooksTest : public InfoTest {
protected:
    void SetUp() override {
        InfoTest::SetUp();
        auto& e = Server.Events;
        e.OnSiteCHMOD = [this](Ctx&, int& mode, Str file, bool& ok) { Calls.push_back("CHMOD " + std::to_string(mode) + " " + file); ok = Allow; };
        e.OnSiteCHOWN = [this](Ctx&, std::string& owner, std::string& group, Str file, bool& ok) { Calls.push_back("CHOWN " + owner + "|" + group + "|" + file); ok = Allow; };
        e.OnSiteCHGRP = [this](Ctx&, std::string& group, Str file, bool& ok) { Calls.push_back("CHGRP " + group + "|" + file); ok = Allow; };
        e.OnSiteUMASK = [this](Ctx&, int& mask, bool& ok) { Calls.push_back("UMASK " + std::to_string(mask)); ok = Allow; };
        e.OnSetATTRIB = [this](Ctx&, uint32_t& attr, Str file, bool& ok) { Calls.push_back("ATTRIB " + std::to_string(attr) + " " + file); ok = Allow; };
        e.OnSiteUTIME = [this](Ctx&, Str file, TDateTime& access, TDateTime& modified, TDateTime& created, bool& ok) {
            Times.push_back({file, access, modified, created});
            ok = Allow;
        };
    }
    struct TimeCall { std::string file; TDateTime access, modified, created; };
    std::vector<std::string> Calls;
    std::vector<TimeCall> Times;
    bool Allow = true;
};

TEST_F(SiteHooksTest, HelpListsTheHookedCommands) {
    Start();
    TestClient c = LoggedIn();
    Check(c, {{"SITE HELP", {"214-The following SITE commands are supported:",
                             "214     ATTRIB    CHMOD     UMASK     ZONE      "}}});
}

TEST_F(SiteHooksTest, ChmodChownChgrp) {
    Start();
    TestClient c = LoggedIn();
    Check(c, {
        {"SITE CHMOD 755 a.txt", {"220 CHMOD command successful."}},
        {"SITE CHMOD 0644 dir/b c.txt", {"220 CHMOD command successful."}},
        {"SITE CHMOD 758 a.txt", {"550 " + NotImplemented("CHMOD")}},
        {"SITE CHMOD rwx a.txt", {"550 " + NotImplemented("CHMOD")}},
        {"SITE CHMOD 7777777777 a.txt", {"550 " + NotImplemented("CHMOD")}},
        {"SITE CHOWN bob:staff a.txt", {"220 CHOWN bob:staff a.txt Command successful."}},
        {"SITE CHOWN bob a.txt", {"220 CHOWN bob a.txt Command successful."}},
        {"SITE CHGRP staff a.txt", {"200 CHGRP staff a.txt Command successful."}},
    });
    EXPECT_EQ(Calls, (Lines{"CHMOD 755 /a.txt", "CHMOD 644 /dir/b c.txt", "CHOWN bob|staff|/a.txt",
                            "CHOWN bob||/a.txt", "CHGRP staff|/a.txt"}));
    Allow = false;
    Check(c, {
        {"SITE CHMOD 755 a.txt", {"553 Permission denied."}},
        {"SITE CHOWN bob a.txt", {"553 Permission denied."}},
        {"SITE CHGRP staff a.txt", {"553 Permission denied."}},
        {"SITE ATTRIB +R a.txt", {"553 Permission denied."}},
        {"SITE UMASK 002", {"553 Permission denied."}},
        {"SITE UTIME 20240115120000 a.txt", {"553 Permission denied."}},
    });
}

TEST_F(SiteHooksTest, Umask) {
    Start();
    TestClient c = LoggedIn();
    Check(c, {
        {"SITE UMASK", {"200 Current UMASK is 022"}},
        {"SITE UMASK 002", {"200 UMASK set to 002 (was 022)"}},
        {"SITE UMASK", {"200 Current UMASK is 002"}},
        {"SITE UMASK 77", {"200 UMASK set to 077 (was 002)"}},
        {"SITE UMASK 8", {"550 " + NotImplemented("UMASK")}},
        {"SITE UMASK -1", {"550 " + NotImplemented("UMASK")}},
    });
    EXPECT_EQ(Calls, (Lines{"UMASK 2", "UMASK 77"}));
}

TEST_F(SiteHooksTest, Attrib) {
    Start();
    TestClient c = LoggedIn();
    Check(c, {
        {"SITE ATTRIB +rh a.txt",
         {"220-site attrib : +FILE_ATTRIBUTE_READONLY", "220-site attrib : +FILE_ATTRIBUTE_HIDDEN",
          "220 site attrib done, total 2 attributes changed."}},
        {"SITE ATTRIB +HSAR b",
         {"220-site attrib : +FILE_ATTRIBUTE_READONLY", "220-site attrib : +FILE_ATTRIBUTE_ARCHIVE",
          "220-site attrib : +FILE_ATTRIBUTE_SYSTEM", "220-site attrib : +FILE_ATTRIBUTE_HIDDEN",
          "220 site attrib done, total 4 attributes changed."}},
        {"SITE ATTRIB +N c", {"220-site attrib : +FILE_ATTRIBUTE_NORMAL", "220 site attrib done, total 1 attributes changed."}},
        {"SITE ATTRIB +X a.txt", {"550  failed, invalid attribute."}},
        {"SITE ATTRIB +RN a.txt", {"550  failed, invalid attribute."}},
        {"SITE ATTRIB R a.txt", {"550  failed, invalid attribute."}},
        {"SITE ATTRIB + a.txt", {"550  failed, invalid attribute."}},
        {"SITE ATTRIB", {"550  failed, invalid attribute."}},
    });
    EXPECT_EQ(Calls, (Lines{"ATTRIB 3 /a.txt", "ATTRIB 39 /b", "ATTRIB 128 /c"}));
}

TEST_F(SiteHooksTest, UtimeShortAndLongForm) {
    Start();
    TestClient c = LoggedIn();
    const double offsetDays = OffsetMinutes() / 1440.0;
    // 15 January 2024 is day 45306 after 30 December 1899.
    Check(c, {
        {"SITE UTIME 20240115120000 a b.txt", {"200 Date/time changed okay."}},
        {"SITE UTIME a.txt 20240101000000 20240102063000 20240103000000 UTC", {"200 Date/time changed okay."}},
        {"SITE UTIME a.txt 20240102063000 utc", {"200 Date/time changed okay."}},
        {"SITE UTIME 20240115240000 x", {"200 Date/time changed okay."}},
        {"SITE UTIME 20241315120000 a.txt", {"500 'UTIME 20241315120000 a.txt': command not understood."}},
        {"SITE UTIME 20240115126000 a.txt", {"500 'UTIME 20240115126000 a.txt': command not understood."}},
    });
    ASSERT_EQ(Times.size(), 4u);
    EXPECT_EQ(Times[0].file, "/a b.txt");
    EXPECT_NEAR(Times[0].modified, 45306.5 - offsetDays, 1e-9);
    EXPECT_EQ(Times[0].access, 0);
    EXPECT_EQ(Times[0].created, 0);
    EXPECT_EQ(Times[1].file, "/a.txt");
    EXPECT_NEAR(Times[1].access, 45292.0, 1e-9);
    EXPECT_NEAR(Times[1].modified, 45293.0 + 6.5 / 24, 1e-9);
    EXPECT_NEAR(Times[1].created, 45294.0, 1e-9);
    EXPECT_EQ(Times[2].access, 0);
    EXPECT_NEAR(Times[2].modified, 45293.0 + 6.5 / 24, 1e-9);
    EXPECT_NEAR(Times[3].modified, 45307.0 - offsetDays, 1e-9);   // hour 24: the next midnight
}

TEST_F(InfoTest, UtimeThroughTheModifiedTimeHook) {
    std::vector<std::pair<std::string, TDateTime>> set;
    Server.Events.OnSetModifiedTime = [&set](Ctx&, Str file, TDateTime& t) { set.emplace_back(file, t); };
    Start();
    TestClient c = LoggedIn();
    Check(c, {{"SITE UTIME 19991231235959 old.txt", {"200 Date/time changed okay."}}});
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0].first, "/old.txt");
    EXPECT_NEAR(set[0].second, 36525.0 + 86399.0 / 86400 - OffsetMinutes() / 1440.0, 1e-9);
}

TEST_F(InfoTest, HookFailureInsideSiteUsesTheSubCommandCode) {
    Server.Events.OnSiteCHGRP = [](Ctx&, std::string&, Str, bool&) { throw TFTPError("group store is down"); };
    Server.Events.OnSiteUTIME = [](Ctx&, Str, TDateTime&, TDateTime&, TDateTime&, bool&) {
        throw TFTPError("clock is broken");
    };
    Start();
    TestClient c = LoggedIn();
    Check(c, {
        {"SITE CHGRP staff a.txt", {"501 group store is down"}},
        {"SITE UTIME 20240115120000 a.txt", {"530 clock is broken"}},
        {"NOOP", {"200 NOOP Command successful."}},
    });
}

TEST_F(InfoTest, HelpMarksFileCommandsWithoutHooksAndAddsChecksums) {
    Server.Events.OnRetrieveFile = nullptr;
    Server.Events.OnDeleteFile = nullptr;
    Server.Events.OnCRCFile = [](Ctx&, Str, std::unique_ptr<TStream>&) {};
    Server.Events.OnGetFileDate = [](Ctx&, Str, TDateTime&) {};
    Start();
    TestClient c = Connect();
    TestReply r = c.Command("HELP");
    std::string all;
    for (const auto& line : r.Lines) all += line + "\n";
    for (const char* name : {" RETR* ", " DELE* ", " MD5 ", " MMD5 ", " XCRC ", " XMD5 ", " MDTM "})
        EXPECT_NE(all.find(name), std::string::npos) << name;
    EXPECT_EQ(all.find(" RETR "), std::string::npos);
    EXPECT_EQ(all.find(" AUTH"), std::string::npos);
    EXPECT_EQ(r.Last(), "214 ");
    Check(c, {{"HELP XCRC", {"214 Syntax: XCRC \"[file-name]\" [start] [finish]"}},
              {"HELP mdtm", {"214 Syntax: MDTM <sp> path-name"}}});
}

}  // namespace
}  // namespace tessor::ftp
