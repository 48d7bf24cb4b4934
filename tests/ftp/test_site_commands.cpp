// SITE and its sub-commands through the in-process engine: as the service
// configures it, and with a host that assigns every SITE hook.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "info_test_host.h"

namespace tessor::ftp::infotest {
namespace {

// SITE needs a login; with only the default hooks, HELP lists ZONE alone, and text after HELP is
// ignored, as the lower-case "site help me" shows.
TEST_F(InfoTest, SiteHelpLinesAfterLogin) {
    Start();
    TestClient c = Connect();
    Check(c, {{"SITE HELP", {"530 Not logged in."}}});
    LogIn(c, "bob", "secret");
    Check(c, {{"SITE HELP", {"214-The following SITE commands are supported:", "214     ZONE      "}},
              {"site help me", {"214-The following SITE commands are supported:", "214     ZONE      "}}});
}


TEST_F(InfoTest, SiteZoneAnswersWithoutLogin) {
    Start();
    TestClient c = Connect();
    // ZONE works before login and gives the local offset from UTC in minutes.
    Check(c, {{"SITE ZONE", {"210 " + ZoneText(OffsetMinutes())}}});
}

TEST_F(InfoTest, SiteZoneFollowsTheTimeZone) {
    const char* saved = std::getenv("TZ");
    const std::string previous = saved ? saved : "";
    Start();
    TestClient c = Connect();
    struct Case { const char* tz; const char* reply; };
    // POSIX TZ values count hours west of UTC, so "XYZ5" is five hours behind (-300 minutes) and
    // "XYZ-5:30" is five and a half hours ahead (+330).
    for (const Case& k : {Case{"XYZ5", "210 UTC-300"}, Case{"XYZ-3", "210 UTC+180"}, Case{"UTC0", "210 UTC+0"},
                          Case{"XYZ-5:30", "210 UTC+330"}}) {
        setenv("TZ", k.tz, 1);
        // The reply follows TZ changed in the middle of one session, so the zone is read again on
        // every SITE ZONE.
        EXPECT_EQ(c.Command("SITE ZONE").Last(), k.reply) << k.tz;
    }
    // Restores TZ and calls tzset so later tests run in the original zone.
    if (saved) setenv("TZ", previous.c_str(), 1); else unsetenv("TZ");
    tzset();
}

TEST_F(InfoTest, SiteAsTheServiceConfiguresIt) {
    std::vector<std::pair<std::string, std::string>> chgrp;
    // Only CHGRP is hooked; the hook records the group and the file path the engine resolved.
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
    // Before login every SITE sub-command is refused, and the hook is never reached.
    EXPECT_TRUE(chgrp.empty());
    LogIn(c, "bob", "secret");
    // After login, sub-commands without hooks are refused: CHMOD, ATTRIB and CHOWN with 500, UMASK
    // with 550. A UTIME that fails to parse, such as 31 February, is echoed as not understood.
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
    // The file name is resolved against the current directory "/", so "a.txt" reaches the hook as
    // "/a.txt".
    EXPECT_EQ(chgrp[0], (std::pair<std::string, std::string>{"staff", "/a.txt"}));
    // Everything after the group is one file name, space included.
    EXPECT_EQ(chgrp[1], (std::pair<std::string, std::string>{"wheel", "/x/y z.txt"}));
}

TEST_F(InfoTest, SiteChgrpEchoesTheLineByteForByte) {
    Start();
    TestClient c = LoggedIn();
    // The length 21 keeps the embedded NUL byte; the reply must carry it and the "%s" unchanged.
    const std::string line("CHGRP st%saff a\0b.txt", 21);
    c.Send("SITE " + line + "\r\n");
    EXPECT_EQ(c.ReadReply().Lines, Lines{"200 " + line + " Command successful."});
}

// A host that assigns every SITE hook and records what it was told.
class SiteHooksTest : public InfoTest {
protected:
    void SetUp() override {
        InfoTest::SetUp();
        auto& e = Server.Events;
        // Each hook records its arguments and answers with Allow, so a test can set Allow to false
        // to get refusals.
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
    // With hooks assigned, HELP lists ATTRIB, CHMOD, UMASK and ZONE; CHOWN, CHGRP and UTIME are
    // hooked but not listed.
    Check(c, {{"SITE HELP", {"214-The following SITE commands are supported:",
                             "214     ATTRIB    CHMOD     UMASK     ZONE      "}}});
}

TEST_F(SiteHooksTest, ChmodChownChgrp) {
    Start();
    TestClient c = LoggedIn();
    // CHMOD takes octal digits only: 758 holds an 8, rwx is no number and 7777777777 is too long;
    // each is refused without calling the hook.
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
    // The hook gets the mode with its digits read as decimal, so "0644" arrives as 644; a CHOWN
    // without ':' passes an empty group.
    EXPECT_EQ(Calls, (Lines{"CHMOD 755 /a.txt", "CHMOD 644 /dir/b c.txt", "CHOWN bob|staff|/a.txt",
                            "CHOWN bob||/a.txt", "CHGRP staff|/a.txt"}));
    // With every hook refusing, each sub-command is answered 553.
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
    // The mask starts at 022 and is shown with three octal digits, so "77" is shown as 077; 8 and
    // -1 are refused and do not reach the hook, which gets 2 and 77.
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
    // Letters match regardless of case, and the lines come in a fixed order (READONLY, ARCHIVE,
    // SYSTEM, HIDDEN) whatever the input order; N cannot be combined with others, and the '+' and
    // at least one letter are required.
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
    // The hook gets the Windows attribute bits: R=1 and H=2 give 3; R, H, S=4 and A=32 give 39; N
    // alone is 128.
    EXPECT_EQ(Calls, (Lines{"ATTRIB 3 /a.txt", "ATTRIB 39 /b", "ATTRIB 128 /c"}));
}

TEST_F(SiteHooksTest, UtimeShortAndLongForm) {
    Start();
    TestClient c = LoggedIn();
    // The short form is local time, so the hook gets it shifted to UTC by this offset, in days.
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
    // Day 45306 plus 0.5 for noon, less the local offset.
    EXPECT_NEAR(Times[0].modified, 45306.5 - offsetDays, 1e-9);
    EXPECT_EQ(Times[0].access, 0);
    EXPECT_EQ(Times[0].created, 0);
    EXPECT_EQ(Times[1].file, "/a.txt");
    EXPECT_NEAR(Times[1].access, 45292.0, 1e-9);
    // 06:30 on 2 January is day 45293 plus 6.5 / 24.
    EXPECT_NEAR(Times[1].modified, 45293.0 + 6.5 / 24, 1e-9);
    EXPECT_NEAR(Times[1].created, 45294.0, 1e-9);
    EXPECT_EQ(Times[2].access, 0);
    EXPECT_NEAR(Times[2].modified, 45293.0 + 6.5 / 24, 1e-9);
    EXPECT_NEAR(Times[3].modified, 45307.0 - offsetDays, 1e-9);   // hour 24: the next midnight
}

TEST_F(InfoTest, UtimeThroughTheModifiedTimeHook) {
    std::vector<std::pair<std::string, TDateTime>> set;
    // Only the modified-time hook is assigned, and UTIME goes through it.
    Server.Events.OnSetModifiedTime = [&set](Ctx&, Str file, TDateTime& t) { set.emplace_back(file, t); };
    Start();
    TestClient c = LoggedIn();
    Check(c, {{"SITE UTIME 19991231235959 old.txt", {"200 Date/time changed okay."}}});
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0].first, "/old.txt");
    // 31 December 1999 is day 36525; 23:59:59 adds 86399 / 86400 of a day, and the local offset is
    // subtracted as in the short form.
    EXPECT_NEAR(set[0].second, 36525.0 + 86399.0 / 86400 - OffsetMinutes() / 1440.0, 1e-9);
}

TEST_F(InfoTest, HookFailureInsideSiteUsesTheSubCommandCode) {
    // The hooks throw TFTPError so the test can see which reply code each sub-command attaches to
    // the message.
    Server.Events.OnSiteCHGRP = [](Ctx&, std::string&, Str, bool&) { throw TFTPError("group store is down"); };
    Server.Events.OnSiteUTIME = [](Ctx&, Str, TDateTime&, TDateTime&, TDateTime&, bool&) {
        throw TFTPError("clock is broken");
    };
    Start();
    TestClient c = LoggedIn();
    // The thrown message becomes the reply text under the sub-command's own code, 501 for CHGRP
    // and 530 for UTIME, and the session keeps answering.
    Check(c, {
        {"SITE CHGRP staff a.txt", {"501 group store is down"}},
        {"SITE UTIME 20240115120000 a.txt", {"530 clock is broken"}},
        {"NOOP", {"200 NOOP Command successful."}},
    });
}

}  // namespace
}  // namespace tessor::ftp::infotest
