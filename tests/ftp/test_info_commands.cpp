// HELP, FEAT, OPTS, SYST, STAT, CLNT and the security-extension commands
// through the in-process engine, configured with the service's hooks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "info_test_host.h"

namespace tessor::ftp::infotest {
namespace {

TEST_F(InfoTest, HelpListsTheSystemCommandsInNineRows) {
    Start();
    TestClient c = Connect();   // no login needed
    // The expected reply is the header, then nine rows each prefixed with 214- and four blanks,
    // then a closing 214 line.
    Lines expected{"214-The following commands are recognized (* => unimplemented, + => extension)."};
    for (const auto& row : kSystemHelpRows) {
        std::string line = "214-    ";
        for (const auto& n : row) line += Field(n);
        expected.push_back(line);
    }
    // With no EndOfHelpLine set, the closing line is the reply code followed by a single blank.
    expected.push_back("214 ");
    EXPECT_EQ(c.Command("HELP").Lines, expected);
}

TEST_F(InfoTest, HelpEndOfHelpLineReplacesTheEmptyLastLine) {
    Server.EndOfHelpLine = "See the manual.";
    Start();
    TestClient c = Connect();
    TestReply r = c.Command("HELP");
    // Eleven lines: the header, nine rows, and the closing line that now carries the configured
    // text.
    ASSERT_EQ(r.Lines.size(), 11u);
    // Index 9 is the ninth and last row. It holds six columns, so no leftover name reached it.
    EXPECT_EQ(r.Lines[9], "214-    DELE      MLFL*     NLST      REST      STAT      XMKD      ");
    EXPECT_EQ(r.Last(), "214 See the manual.");
}

TEST_F(InfoTest, HelpForOneCommand) {
    Start();
    TestClient c = Connect();
    // The command name is matched ignoring case. ACCT has a help text of its own that marks it
    // unimplemented.
    Check(c, {
        {"HELP user", {"214 Syntax: USER <sp> username"}},
        {"help SIZE", {"214 Syntax: SIZE <sp> path-name"}},
        {"HELP ACCT", {"214 ACCT        (specify account); unimplemented."}},
    });
}

TEST_F(InfoTest, HelpRefusesWhatItDoesNotList) {
    Start();
    TestClient c = Connect();
    // HELP answers 502 for anything its listing leaves out, whether the name is unknown, TLS-only,
    // hidden or missing the hook it needs. SITE is listed but has no text, so it gets a bare 214
    // Ok. Words after the command name are ignored.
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
    // These are the same fourteen features that FeatureLines gives with the service hooks, each
    // line led by a blank, with 211- on the header and 211 on the closing line.
    EXPECT_EQ(c.Command("FEAT").Lines,
              (Lines{"211-Extensions supported:", " COMB target;source_list", " EPRT", " EPSV", " LIST -laT",
                     " MFF Unix.group;", " MLSD", " MLST size*;Type*;Modify*;", " REST STREAM", " SITE ZONE;CHGRP",
                     " SIZE", " SPSV", " STAT -laT", " TVFS", " Compliance Level: 20020901 (IETF mlst-16)",
                     "211 End of extentions."}));
}


TEST_F(InfoTest, OptsMlstSelectsTheFactsFeatShows) {
    Start();
    TestClient c = Connect();   // OPTS works before login
    // A blank after a semicolon is rejected. The accepted selection is confirmed in the fixed
    // order size, type.
    Check(c, {
        {"OPTS MLST type; size;", {"501 Invalid MLST options"}},
        {"OPTS MLST size;type", {"200 MLST OPTS size;type;"}},
    });
    TestReply feat = c.Command("FEAT");
    // Sixteen lines: the header, fourteen features and the closing line. Index 7 is the MLST line,
    // where selected facts carry a star.
    ASSERT_EQ(feat.Lines.size(), 16u);
    EXPECT_EQ(feat.Lines[7], " MLST size*;Type*;Modify;");
    // MODIFY alone replaces the earlier selection. perm is not offered, so its selection is empty,
    // as is a bare OPTS MLST, and the next FEAT shows no stars.
    Check(c, {
        {"opts mlst MODIFY;", {"200 MLST OPTS modify;"}},
        {"OPTS MLST perm;", {"200 MLST OPTS"}},
        {"OPTS MLST", {"200 MLST OPTS"}},
    });
    EXPECT_EQ(c.Command("FEAT").Lines[7], " MLST size;Type;Modify;");
    // Selecting all three again restores the stars. The unknown OPTS forms that follow, MLSTX
    // included, are refused and, as the final FEAT shows, leave the selection untouched.
    Check(c, {
        {"OPTS MLST type;size;modify;", {"200 MLST OPTS size;type;modify;"}},
        {"OPTS UTF8 ON", {"501 Option not recognized."}},
        {"OPTS", {"501 Option not recognized."}},
        {"OPTS MLSTX", {"501 Option not recognized."}},
    });
    EXPECT_EQ(c.Command("FEAT").Lines[7], " MLST size*;Type*;Modify*;");
}

TEST_F(InfoTest, OptsMlstNeedsTheListingHook) {
    // Without the listing hook MLST is not offered, so OPTS MLST is refused like an unknown
    // option.
    Server.Events.OnListDirectory = nullptr;
    Start();
    TestClient c = Connect();
    Check(c, {{"OPTS MLST size;", {"501 Option not recognized."}}});
}

TEST_F(InfoTest, SystAndStatNeedLogin) {
    Start();
    TestClient c = Connect();
    // Both commands are refused before login. After login STAT answers in either letter case.
    Check(c, {{"SYST", {"530 Not logged in."}}, {"STAT", {"530 Not logged in."}}});
    LogIn(c, "bob", "secret");
    Check(c, {{"SYST", {"215 UNIX Type: L8"}}, {"STAT", {"211 End of Status"}}, {"stat", {"211 End of Status"}}});
}

// Each case sets DirFormat and CustomSystID and gives the one expected SYST reply.
struct SystCase { TFTPDirFormat format; std::string systId; std::string reply; };

class SystTest : public InfoTest, public ::testing::WithParamInterface<SystCase> {};

TEST_P(SystTest, FollowsDirFormat) {
    Server.DirFormat = GetParam().format;
    Server.CustomSystID = GetParam().systId;
    Start();
    TestClient c = LoggedIn();
    EXPECT_EQ(c.Command("SYST").Lines, Lines{GetParam().reply});
}

// DOS and OS-dependent formats answer Windows_NT, while Unix and EPLF answer UNIX Type: L8. The
// custom format answers with CustomSystID, and an ID of blanks only is refused as not implemented.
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
    // Logging in does not change the answer.
    LogIn(c, "bob", "secret");
    Check(c, {{"SYST", {"550 " + NotImplemented("SYST")}}, {"STAT", {"550 " + NotImplemented("STAT")}}});
}

TEST_F(InfoTest, StatShowsWhatTheHookReports) {
    // The hook fills the STAT text. The reply drops the leading blanks of the first line after
    // 211-, and shows the later line with six blanks where the hook gave three.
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
    // A path argument makes STAT list that folder on the control connection. The hook receives the
    // path with a trailing slash, and the reply uses code 213.
    TestReply listing = c.Command("STAT /docs");
    ASSERT_FALSE(listing.Lines.empty());
    EXPECT_EQ(listing.Lines.front().substr(0, 4), "213-");
    EXPECT_EQ(listing.Last(), "213 End of Status");
    EXPECT_EQ(listed, (Lines{"/docs/"}));
    // With a data channel prepared the same line gets the status form.
    ASSERT_EQ(c.Command("PASV").Code, 227);
    // Once PASV has prepared a data channel, STAT with a path returns the plain status, and the
    // listing hook is not called a second time.
    EXPECT_EQ(c.Command("STAT /docs").Lines, Lines{"211 End of Status"});
    EXPECT_EQ(listed.size(), 1u);
}

TEST_F(InfoTest, ClntIsNotedAndPassedOn) {
    std::string seen;
    Server.Events.OnClientID = [&seen](Ctx&, Str id) { seen = id; };
    Start();
    TestClient c = Connect();
    // The hook receives the text after CLNT unchanged, inner blanks included.
    Check(c, {{"CLNT My Client 1.0", {"200 Noted."}}});
    EXPECT_EQ(seen, "My Client 1.0");
}

TEST_F(InfoTest, ClntWithoutHook) {
    Start();
    TestClient c = Connect();
    // CLNT is acknowledged without a hook and even without an argument.
    Check(c, {{"CLNT x", {"200 Noted."}}, {"CLNT", {"200 Noted."}}});
}

TEST_F(InfoTest, SecurityExtensionsWithoutTls) {
    Start();
    TestClient c = Connect();
    // Without TLS the security verbs answer 500 and quote the line with the verb in capitals and
    // the argument as typed. PROT and SSCN give 550, while ACCT and MAIL give 502.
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


TEST_F(InfoTest, HelpMarksFileCommandsWithoutHooksAndAddsChecksums) {
    // Removing the retrieve and delete hooks marks RETR and DELE with a star. The CRC hook adds
    // MD5, MMD5, XCRC and XMD5, and the date hook adds MDTM.
    Server.Events.OnRetrieveFile = nullptr;
    Server.Events.OnDeleteFile = nullptr;
    Server.Events.OnCRCFile = [](Ctx&, Str, std::unique_ptr<TStream>&) {};
    Server.Events.OnGetFileDate = [](Ctx&, Str, TDateTime&) {};
    Start();
    TestClient c = Connect();
    TestReply r = c.Command("HELP");
    std::string all;
    // Joining the lines lets one search cover every row. The blanks around each pattern make it
    // match a whole column entry.
    for (const auto& line : r.Lines) all += line + "\n";
    for (const char* name : {" RETR* ", " DELE* ", " MD5 ", " MMD5 ", " XCRC ", " XMD5 ", " MDTM "})
        EXPECT_NE(all.find(name), std::string::npos) << name;
    // RETR may appear only in its starred form, and AUTH not at all without TLS.
    EXPECT_EQ(all.find(" RETR "), std::string::npos);
    EXPECT_EQ(all.find(" AUTH"), std::string::npos);
    EXPECT_EQ(r.Last(), "214 ");
    // HELP for the added commands now gives their syntax instead of 502.
    Check(c, {{"HELP XCRC", {"214 Syntax: XCRC \"[file-name]\" [start] [finish]"}},
              {"HELP mdtm", {"214 Syntax: MDTM <sp> path-name"}}});
}

}  // namespace
}  // namespace tessor::ftp::infotest
