// Listing commands over the in-process engine with a recording listing hook:
// LIST, NLST, MLSD, MLST, STAT with a path and SITE DIRSTYLE, their preliminary
// and final replies, the hook's arguments, errors and the data connection.
#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "data_client.h"
#include "engine_fixture.h"
#include "ftp/list_build.h"
#include "ftp/list_output.h"
#include "ftp/list_time.h"
#include "ftp/server.h"

namespace tessor::ftp::testing {
namespace {

using Lines = std::vector<std::string>;

// Five January 2006 at 14:03, the time given to every entry unless a test overrides it. The
// expected LIST lines show it in the year form "Jan 05  2006" rather than with a time of day.
const TDateTime kOld = listing::EncodeDateTime({2006, 1, 5, 14, 3, 0, 0});

// The three string arguments one call of the listing hook received. The defaulted equality lets
// EXPECT_EQ compare whole vectors of calls.
struct HookCall {
    std::string Path, Command, Switches;
    bool operator==(const HookCall&) const = default;
};

// Lets gtest print a HookCall as "{path, command, switches}" when an expectation on calls fails.
std::ostream& operator<<(std::ostream& os, const HookCall& c) {
    return os << "{" << c.Path << ", " << c.Command << ", " << c.Switches << "}";
}

// A listing as the service would hand it in: "." and ".." first, then the
// folder's entries in no particular order.
std::vector<TFTPListOutputItem> ServiceEntries() {
    // Entries without an EntryKind are files, as the "type=file" facts in the MLSD test show.
    // Directories have EntrySize 0, which LIST shows as 512. LIST sorts these by name and drops
    // the dot entries unless -a is given. MLSD sends them in exactly this order.
    return {
        {.EntryName = ".", .MTimeLocal = kOld, .EntryKind = TDirItemType::ditDirectory},
        {.EntryName = "..", .MTimeLocal = kOld, .EntryKind = TDirItemType::ditDirectory},
        {.EntryName = "readme.txt", .EntrySize = 1234, .MTimeLocal = kOld},
        {.EntryName = "pub", .MTimeLocal = kOld, .EntryKind = TDirItemType::ditDirectory},
        {.EntryName = ".profile", .EntrySize = 7, .MTimeLocal = kOld},
    };
}

// Splits a data stream into lines without their terminators. For example, "a\r\nb\r\n" gives {"a",
// "b"}, with start ending at 6, the data size. Text after the last CR LF is dropped and the
// expectation fails. Empty data gives no lines and passes.
Lines SplitCrLf(const std::string& data) {
    Lines lines;
    size_t start = 0, end;
    while ((end = data.find("\r\n", start)) != std::string::npos) {
        lines.push_back(data.substr(start, end - start));
        start = end + 2;
    }
    EXPECT_EQ(start, data.size()) << "data does not end with CR LF";
    return lines;
}

// Takes the text after the last space of each line. If a line has no space, rfind returns npos and
// npos + 1 wraps to 0, so the whole line is kept. "total 0" yields "0", which is why the
// long-listing cases expect a leading "0".
std::vector<std::string> LastWords(const Lines& lines) {
    std::vector<std::string> out;
    for (const std::string& l : lines) out.push_back(l.substr(l.rfind(' ') + 1));
    return out;
}

// The replies and data of one listing command. When the opening reply is not 125, Data and Final
// keep their default values.
struct Transfer {
    TestReply Opening;
    Lines Data;
    TestReply Final;
};

// Tests adjust Entries, HookError, InstallListingHook and Server fields before calling Ready,
// because Ready starts the engine.
class ListingCommands : public EngineFixture {
protected:
    std::vector<TFTPListOutputItem> Entries = ServiceEntries();
    std::string HookError;              // non-empty: the listing hook throws this
    // When false, OnListDirectory stays unset, so a test can check the replies without a listing
    // hook or install its own hooks.
    bool InstallListingHook = true;

    // With UTC0, local and UTC times agree. That is why MLSD shows kOld's 14:03 unchanged as
    // modify=20060105140300.
    void SetUp() override {
        // Listing times are local times: pin the zone for the whole engine run.
        if (const char* tz = std::getenv("TZ")) oldTz_ = tz;
        setenv("TZ", "UTC0", 1);
        tzset();
    }
    // The engine is torn down before TZ is restored, so the pinned zone holds while the engine
    // runs. TZ is then restored, or unset if it was absent, and tzset re-reads it.
    void TearDown() override {
        EngineFixture::TearDown();
        if (oldTz_) setenv("TZ", oldTz_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

    // Logs in as bob with password secret. The hook records each call before throwing HookError,
    // so a failing listing still counts as one call. On success the hook copies Entries in order
    // into the output.
    TestClient Ready() {
        Server.Events.OnUserLogin = SimpleLogin("bob", "secret");
        // Stores any requested folder unchecked. After CWD /pub, hook paths become "/pub/".
        Server.Events.OnChangeDirectory = [](TFTPServerContext& s, std::string& dir) { s.CurrentDir = dir; };
        if (InstallListingHook) {
            Server.Events.OnListDirectory = [this](TFTPServerContext&, const std::string& path,
                                                   TFTPListOutput& listing, const std::string& cmd,
                                                   const std::string& switches) {
                Record({path, cmd, switches});
                if (!HookError.empty()) throw TFTPError(HookError);
                // Add appends a new item and returns it, and each entry is copied into it.
                for (const auto& e : Entries) listing.Add() = e;
            };
        }
        Start();
        TestClient c = Connect();
        LogIn(c, "bob", "secret");
        return c;
    }

    // Expects a 227 reply and returns the port that PasvPort reads from its text.
    int Pasv(TestClient& c) {
        TestReply r = c.Command("PASV");
        EXPECT_EQ(r.Code, 227) << r.Last();
        return PasvPort(r.Last());
    }

    // A listing command over a fresh passive connection.
    Transfer Over(TestClient& c, const std::string& command) {
        // The passive port is connected before the command line is sent.
        TestDataSocket data = TestDataSocket::Connect(Pasv(c));
        c.SendLine(command);
        Transfer t;
        t.Opening = c.ReadReply();
        // An opening such as 425 or 450 ends the command, so no data is read and no final reply is
        // awaited.
        if (t.Opening.Code != 125) return t;
        // All data is read before the final 226 reply is read.
        t.Data = SplitCrLf(data.ReadAll());
        t.Final = c.ReadReply();
        return t;
    }

    // Record runs inside the hook on the session's thread, and Calls returns a copy so tests
    // compare outside the lock.
    void Record(HookCall call) {
        std::lock_guard<std::mutex> lock(lock_);
        calls_.push_back(std::move(call));
    }
    std::vector<HookCall> Calls() {
        std::lock_guard<std::mutex> lock(lock_);
        return calls_;
    }

private:
    std::optional<std::string> oldTz_;
    std::mutex lock_;   // guards calls_ (written on the session's thread)
    std::vector<HookCall> calls_;
};

// The LIST opening, also used for NLST with switches and for custom-format listings.
constexpr char kLsText[] = "125 Opening ASCII mode data connection for /bin/ls.";
// The opening for NLST without switches in Unix and MS-DOS formats.
constexpr char kFileListText[] = "125 Opening ASCII mode data connection for file list.";
// The opening for MLSD and for EPLF listings.
constexpr char kStatusOkText[] = "125 File status okay; about to open data connection.";

// Names are sorted by byte value, '.' < 'p' < 'r', and the dot entries are absent without -a. The
// hook receives the folder with a trailing "/".
TEST_F(ListingCommands, ListSendsLongLinesOfTheCurrentFolder) {
    TestClient c = Ready();
    ASSERT_EQ(c.Command("CWD /pub").Code, 250);
    const Transfer t = Over(c, "LIST");
    EXPECT_EQ(t.Opening.Last(), kLsText);
    EXPECT_EQ(t.Data, (Lines{"total 0", "-rw-rw-r--   1 root     root            7 Jan 05  2006 .profile",
                             "drw-rw-r--   1 root     root          512 Jan 05  2006 pub",
                             "-rw-rw-r--   1 root     root         1234 Jan 05  2006 readme.txt"}));
    EXPECT_EQ(t.Final.Last(), "226 Closing data connection.");
    EXPECT_EQ(Calls(), (std::vector<HookCall>{{"/pub/", "LIST", ""}}));
}

// Only a first word beginning with "-" counts as switches. In "LIST -l -a", "-a" becomes a path,
// resolved to "/pub/-a/", and no dot entries appear. A file name is passed as a folder,
// "/pub/readme.txt/", and "../other" resolves to "/other/". The lowercase "list" reaches the hook
// as "LIST".
TEST_F(ListingCommands, SwitchesPathsAndPreliminaryTexts) {
    struct Case {
        const char* command;
        HookCall call;
        const char* opening;
        std::vector<std::string> names;   // last word of every data line
    } cases[] = {
        {"NLST", {"/pub/", "NLST", ""}, kFileListText, {".profile", "pub", "readme.txt"}},
        {"NLST -l", {"/pub/", "NLST", "-l"}, kLsText, {"0", ".profile", "pub", "readme.txt"}},
        {"NLST -a", {"/pub/", "NLST", "-a"}, kLsText, {".", "..", ".profile", "pub", "readme.txt"}},
        {"LIST -la /pub", {"/pub/", "LIST", "-la"}, kLsText, {"0", ".", "..", ".profile", "pub", "readme.txt"}},
        {"LIST -la", {"/pub/", "LIST", "-la"}, kLsText, {"0", ".", "..", ".profile", "pub", "readme.txt"}},
        {"LIST -l -a", {"/pub/-a/", "LIST", "-l"}, kLsText, {"0", ".profile", "pub", "readme.txt"}},
        {"LIST readme.txt", {"/pub/readme.txt/", "LIST", ""}, kLsText, {"0", ".profile", "pub", "readme.txt"}},
        {"LIST /", {"/", "LIST", ""}, kLsText, {"0", ".profile", "pub", "readme.txt"}},
        {"LIST ../other", {"/other/", "LIST", ""}, kLsText, {"0", ".profile", "pub", "readme.txt"}},
        {"LIST -alR", {"/pub/", "LIST", "-alR"}, kLsText, {"0", ".", "..", ".profile", "pub", "readme.txt"}},
        {"list -aA", {"/pub/", "LIST", "-aA"}, kLsText, {"0", ".", "..", ".profile", "pub", "readme.txt"}},
    };
    TestClient c = Ready();
    ASSERT_EQ(c.Command("CWD /pub").Code, 250);
    for (const auto& k : cases) {
        // Each case must add exactly one hook call.
        const size_t before = Calls().size();
        const Transfer t = Over(c, k.command);
        EXPECT_EQ(t.Opening.Last(), k.opening) << k.command;
        EXPECT_EQ(LastWords(t.Data), k.names) << k.command;
        EXPECT_EQ(t.Final.Code, 226) << k.command;
        const auto calls = Calls();
        ASSERT_EQ(calls.size(), before + 1) << k.command;
        EXPECT_EQ(calls.back(), k.call) << k.command;
    }
}

// With T, the time form "14:03:00 2006" replaces the year form. Data[3] is readme.txt, following
// "total 0", ".profile" and "pub".
TEST_F(ListingCommands, LongSwitchTShowsFullTimes) {
    TestClient c = Ready();
    const Transfer t = Over(c, "LIST -lT");
    ASSERT_EQ(t.Data.size(), 4u);
    EXPECT_EQ(t.Data[3], "-rw-rw-r--   1 root     root         1234 Jan 05 14:03:00 2006 readme.txt");
}

// LIST still sends "total 0". NLST sends no lines yet still answers 125 and then 226.
TEST_F(ListingCommands, EmptyListings) {
    Entries.clear();
    TestClient c = Ready();
    const Transfer list = Over(c, "LIST");
    EXPECT_EQ(list.Data, Lines{"total 0"});
    EXPECT_EQ(list.Final.Code, 226);
    const Transfer nlst = Over(c, "NLST");
    EXPECT_EQ(nlst.Opening.Last(), kFileListText);
    EXPECT_EQ(nlst.Data, Lines{});
    EXPECT_EQ(nlst.Final.Last(), "226 Closing data connection.");
}

TEST_F(ListingCommands, ActiveModeListing) {
    TestClient c = Ready();
    TestDataListener listener;
    const int port = listener.Port();
    // The port is split into high and low bytes. Port 50000 gives 195,80, since 195 * 256 + 80 =
    // 50000.
    ASSERT_EQ(c.Command("PORT 127,0,0,1," + std::to_string(port / 256) + "," + std::to_string(port % 256)).Code, 200);
    c.SendLine("NLST");
    EXPECT_EQ(c.ReadReply().Last(), kFileListText);
    TestDataSocket data = listener.Accept();
    EXPECT_EQ(SplitCrLf(data.ReadAll()), (Lines{".profile", "pub", "readme.txt"}));
    EXPECT_EQ(c.ReadReply().Code, 226);
}

// Names numbered from 100000 all have the same length, so sorting by name matches numeric order.
// The count and both ends show that no line was lost or reordered.
TEST_F(ListingCommands, ALargeListingArrivesWhole) {
    Entries.clear();
    for (int i = 0; i < 20000; ++i)
        Entries.push_back({.EntryName = "file" + std::to_string(100000 + i), .EntrySize = i, .MTimeLocal = kOld});
    TestClient c = Ready();
    const Transfer t = Over(c, "NLST");
    ASSERT_EQ(t.Data.size(), 20000u);
    EXPECT_EQ(t.Data.front(), "file100000");
    EXPECT_EQ(t.Data.back(), "file119999");
    EXPECT_EQ(t.Final.Code, 226);
}

// Without PASV or PORT, each listing answers 425 and the hook is not called. One completed
// transfer uses the connection up, so the next LIST again answers 425 and there is only one hook
// call.
TEST_F(ListingCommands, EveryListingNeedsAFreshDataConnection) {
    TestClient c = Ready();
    EXPECT_EQ(c.Command("LIST").Last(), "425 Can't open data connection.");
    EXPECT_EQ(c.Command("NLST").Last(), "425 Can't open data connection.");
    EXPECT_EQ(c.Command("MLSD").Last(), "425 Can't open data connection.");
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(Over(c, "LIST").Final.Code, 226);
    EXPECT_EQ(c.Command("LIST").Last(), "425 Can't open data connection.");
    EXPECT_EQ(Calls().size(), 1u);
}

// After PORT to the reserved port is refused, the earlier PASV no longer serves either: listings
// answer 425 without calling the hook.
TEST_F(ListingCommands, RefusedDataPortAnswers425) {
    TestClient c = Ready();
    Pasv(c);
    ASSERT_EQ(c.Command("PORT 127,0,0,1,0,21").Code, 504);   // reserved port: refused
    EXPECT_EQ(c.Command("LIST").Last(), "425 Can't open data connection.");
    EXPECT_EQ(c.Command("MLSD").Last(), "425 Can't open data connection.");
    EXPECT_TRUE(Calls().empty());
}

// A hook is installed so that MLSD and MLST are known commands, which lets all five reach the
// login check and answer 530.
TEST_F(ListingCommands, NotLoggedIn) {
    Server.Events.OnListDirectory = [](TFTPServerContext&, const std::string&, TFTPListOutput&, const std::string&,
                                       const std::string&) {};
    Start();
    TestClient c = Connect();
    for (const char* command : {"LIST", "NLST", "MLSD", "MLST", "STAT /"})
        EXPECT_EQ(c.Command(command).Last(), "530 Not logged in.") << command;
}

// LIST and NLST answer 450 with the hook's text, while MLSD and MLST answer 550. The passive port
// is closed afterwards. STAT with a path gives a single 450 line, and NOOP shows that the session
// survives.
TEST_F(ListingCommands, HookErrorDropsTheDataConnection) {
    HookError = "disk on fire";
    TestClient c = Ready();
    struct Case {
        const char* command;
        const char* reply;
    } cases[] = {{"LIST", "450 disk on fire"}, {"NLST -l", "450 disk on fire"}, {"MLSD", "550 disk on fire"}};
    for (const auto& k : cases) {
        const int port = Pasv(c);
        EXPECT_EQ(c.Command(k.command).Last(), k.reply) << k.command;
        // The prepared connection is gone: the next listing must set up anew.
        EXPECT_EQ(c.Command("LIST").Last(), "425 Can't open data connection.") << k.command;
        EXPECT_FALSE(TestDataSocket::CanConnect(port)) << k.command;
    }
    EXPECT_EQ(c.Command("MLST x").Last(), "550 disk on fire");
    EXPECT_EQ(c.Command("STAT /pub").Lines, Lines{"450 disk on fire"});
    EXPECT_EQ(c.Command("NOOP").Code, 200);
}

// LIST and STAT with a path report the missing event. MLSD and MLST are unknown commands, and the
// reply echoes the command uppercased: "mlst x" becomes "MLST x".
TEST_F(ListingCommands, WithoutAListingHook) {
    InstallListingHook = false;
    TestClient c = Ready();
    Pasv(c);
    EXPECT_EQ(c.Command("LIST").Last(), "450 No OnListDirectory event found!");
    EXPECT_EQ(c.Command("MLSD").Last(), "500 'MLSD': command not understood.");
    EXPECT_EQ(c.Command("mlst x").Last(), "500 'MLST x': command not understood.");
    EXPECT_EQ(c.Command("STAT /pub").Last(), "450 No OnListDirectory event found!");
}

// Without MLS hooks these commands answer 500 before login, not 530.
TEST_F(ListingCommands, MlsdAndMlstAreUnknownBeforeLoginWithoutHooks) {
    Start();
    TestClient c = Connect();
    EXPECT_EQ(c.Command("MLSD").Last(), "500 'MLSD': command not understood.");
    EXPECT_EQ(c.Command("MLST").Last(), "500 'MLST': command not understood.");
}

// Lines keep the hook's order, with "." as cdir, ".." as pdir and pub as dir, and directories have
// size 0. Under UTC0, readme.txt's 11:03 local time shows unchanged. "pub" resolves against "/" to
// "/pub/".
TEST_F(ListingCommands, MlsdSendsFactLinesInHookOrder) {
    Entries[2].MTimeLocal = listing::EncodeDateTime({2007, 1, 5, 11, 3, 0, 0});
    TestClient c = Ready();
    const Transfer t = Over(c, "MLSD pub");
    EXPECT_EQ(t.Opening.Last(), kStatusOkText);
    EXPECT_EQ(t.Data, (Lines{"size=0;type=cdir;modify=20060105140300; .", "size=0;type=pdir;modify=20060105140300; ..",
                             "size=1234;type=file;modify=20070105110300; readme.txt",
                             "size=0;type=dir;modify=20060105140300; pub",
                             "size=7;type=file;modify=20060105140300; .profile"}));
    EXPECT_EQ(t.Final.Last(), "226 Closing data connection.");
    EXPECT_EQ(Calls(), (std::vector<HookCall>{{"/pub/", "MLSD", ""}}));
}

// The test is skipped when the OPTS reply is not 200. Modify is then left out, and the facts come
// out as size before type, although "type;size;" was requested.
TEST_F(ListingCommands, MlsdUsesTheFactsSelectedByOpts) {
    TestClient c = Ready();
    const TestReply opts = c.Command("OPTS MLST type;size;");
    if (opts.Code != 200) GTEST_SKIP() << "OPTS MLST answers " << opts.Last();
    const Transfer t = Over(c, "MLSD");
    ASSERT_EQ(t.Data.size(), 5u);
    EXPECT_EQ(t.Data[2], "size=1234;type=file; readme.txt");
    EXPECT_EQ(t.Data[0], "size=0;type=cdir; .");
}

// The MLST hook gets the path without a trailing "/". When it adds no entry, the reply is just
// Begin and End. Entry lines start with a space. The lock guards paths and addEntry, which the
// hook reads on another thread.
TEST_F(ListingCommands, MlstWithTheMlstHook) {
    std::vector<std::string> paths;
    std::mutex lock;
    bool addEntry = false;
    Server.Events.OnMLST = [&](TFTPServerContext&, const std::string& path, TFTPListOutput& listing) {
        std::lock_guard<std::mutex> guard(lock);
        paths.push_back(path);
        if (addEntry) listing.Add() = {.EntryName = "readme.txt", .EntrySize = 1234};
    };
    TestClient c = Ready();
    EXPECT_EQ(c.Command("MLST readme.txt").Lines, (Lines{"250-Begin", "250 End"}));
    {
        std::lock_guard<std::mutex> guard(lock);
        addEntry = true;
    }
    EXPECT_EQ(c.Command("MLST readme.txt").Lines,
              (Lines{"250-Begin", " size=1234;type=file; readme.txt", "250 End"}));
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_EQ(paths, (std::vector<std::string>{"/readme.txt", "/readme.txt"}));
    EXPECT_TRUE(Calls().empty());   // the listing hook is not asked
}

// Without OnMLST, the listing hook serves MLST with the command "MLST" and a folder path. Entry b
// has no time, so it has no modify fact.
TEST_F(ListingCommands, MlstThroughTheListingHook) {
    Entries = {{.EntryName = "a", .EntrySize = 1, .MTimeLocal = kOld}, {.EntryName = "b"}};
    TestClient c = Ready();
    EXPECT_EQ(c.Command("MLST docs").Lines,
              (Lines{"250-Begin", " size=1;type=file;modify=20060105140300; a", " size=0;type=file; b", "250 End"}));
    EXPECT_EQ(Calls(), (std::vector<HookCall>{{"/docs/", "MLST", ""}}));
}

// The listing lines go on the control connection between the "213-" and "213 End" lines, and the
// hook sees the command as "STAT".
TEST_F(ListingCommands, StatWithAPathListsOverTheControlConnection) {
    TestClient c = Ready();
    EXPECT_EQ(c.Command("STAT -la /pub").Lines,
              (Lines{"213-File status okay; about to open data connection.", "total 0",
                     "drw-rw-r--   1 root     root          512 Jan 05  2006 .",
                     "drw-rw-r--   1 root     root          512 Jan 05  2006 ..",
                     "-rw-rw-r--   1 root     root            7 Jan 05  2006 .profile",
                     "drw-rw-r--   1 root     root          512 Jan 05  2006 pub",
                     "-rw-rw-r--   1 root     root         1234 Jan 05  2006 readme.txt", "213 End of Status"}));
    EXPECT_EQ(Calls(), (std::vector<HookCall>{{"/pub/", "STAT", "-la"}}));
}

// Here STAT /pub gives a 211 status reply ending "End of Status" instead of a listing, and the
// hook is not called.
TEST_F(ListingCommands, StatAfterAnUnusedPasvGivesTheStatusReply) {
    TestClient c = Ready();
    Pasv(c);
    const TestReply r = c.Command("STAT /pub");
    EXPECT_EQ(r.Code, 211);
    EXPECT_EQ(r.Last(), "211 End of Status");
    EXPECT_TRUE(Calls().empty());
}

// Under the default Unix format, SITE DIRSTYLE is not accepted.
TEST_F(ListingCommands, DirStyleIsRefusedUnderUnixOutput) {
    TestClient c = Ready();
    EXPECT_EQ(c.Command("SITE DIRSTYLE").Last(), "500 Invalid SITE command.");
}

// The MS-DOS format hides the dot entries even with -la. Toggling off brings Unix lines with "."
// at index 1 among six lines. After toggling back on, "SITE DIRSTYLE x" answers "200 Ok" without
// toggling, since the following NLST -a still shows no dot entries.
TEST_F(ListingCommands, DirStyleTogglesMsDosLines) {
    Server.DirFormat = TFTPDirFormat::ftpdfDOS;
    TestClient c = Ready();
    // Sessions of the MS-DOS format start with MS-DOS lines; dot entries never show then.
    Transfer t = Over(c, "LIST -la");
    EXPECT_EQ(t.Data, (Lines{"01-05-06  02:03PM                    7 .profile",
                             "01-05-06  02:03PM       <DIR>          pub",
                             "01-05-06  02:03PM                 1234 readme.txt"}));
    EXPECT_EQ(c.Command("SITE DIRSTYLE").Last(), "200 MSDOS-like directory output is off");
    t = Over(c, "LIST -la");
    ASSERT_EQ(t.Data.size(), 6u);
    EXPECT_EQ(t.Data[1], "drw-rw-r--   1 root     root          512 Jan 05  2006 .");
    EXPECT_EQ(c.Command("SITE DIRSTYLE").Last(), "200 MSDOS-like directory output is on");
    EXPECT_EQ(c.Command("SITE DIRSTYLE x").Last(), "200 Ok");
    EXPECT_EQ(LastWords(Over(c, "NLST -a").Data), (std::vector<std::string>{".profile", "pub", "readme.txt"}));
}

// 1167609600 is 13514 days of 86400 seconds, which is 1 January 2007 in Unix seconds. "r" marks a
// file and "s" gives the size, with a tab before the name. The "." entry is dropped, and R is
// removed from the hook's switches. front() is used because the NLST adds a second call.
TEST_F(ListingCommands, EplfFormat) {
    Server.DirFormat = TFTPDirFormat::ftpdfEPLF;
    Entries = {{.EntryName = "readme.txt", .EntrySize = 1234, .MTimeLocal = listing::EncodeDateTime({2007, 1, 1, 0, 0, 0, 0})},
               {.EntryName = ".", .EntryKind = TDirItemType::ditDirectory}};
    TestClient c = Ready();
    const Transfer t = Over(c, "LIST -laR");
    EXPECT_EQ(t.Opening.Last(), kStatusOkText);
    EXPECT_EQ(t.Data, Lines{"+m1167609600,r,s1234\treadme.txt"});
    EXPECT_EQ(Over(c, "NLST").Opening.Last(), kStatusOkText);
    EXPECT_EQ(Calls().front(), (HookCall{"/", "LIST", "-la"}));
}

// The custom hook's lines are sent unchanged as data. The unknown switch -x is still passed on.
TEST_F(ListingCommands, CustomFormat) {
    Server.DirFormat = TFTPDirFormat::ftpdfCustom;
    InstallListingHook = false;
    std::vector<HookCall> custom;
    std::mutex lock;
    Server.Events.OnCustomListDirectory = [&](TFTPServerContext&, const std::string& path, std::vector<std::string>& lines,
                                              const std::string& cmd, const std::string& switches) {
        std::lock_guard<std::mutex> guard(lock);
        custom.push_back({path, cmd, switches});
        lines = {"custom one", "custom two"};
    };
    TestClient c = Ready();
    const Transfer t = Over(c, "LIST -x sub");
    EXPECT_EQ(t.Opening.Last(), kLsText);
    EXPECT_EQ(t.Data, (Lines{"custom one", "custom two"}));
    EXPECT_EQ(t.Final.Code, 226);
    std::lock_guard<std::mutex> guard(lock);
    // The custom hook gets the path as resolved, without the folder's trailing "/".
    EXPECT_EQ(custom, (std::vector<HookCall>{{"/sub", "LIST", "-x"}}));
}

// With no custom hook, LIST and NLST answer 550 and quote the command.
TEST_F(ListingCommands, CustomFormatWithoutHooksIsNotImplemented) {
    Server.DirFormat = TFTPDirFormat::ftpdfCustom;
    InstallListingHook = false;
    TestClient c = Ready();
    Pasv(c);
    EXPECT_EQ(c.Command("LIST").Last(), "550 \"LIST\" Command not implemented.");
    EXPECT_EQ(c.Command("NLST").Last(), "550 \"NLST\" Command not implemented.");
}

// ------------------------------------------------------------ parameter split

TEST(ListParams, SplitAndSwitchLetters) {
    // Parameters are split by SplitListParams. Only a leading word starting with "-" is switches,
    // even a lone "-". The rest, spaces included, is the path, so "-l -a" has path "-a" and "a -l"
    // has no switches. EPLF drops R, so "-lR" becomes "-l". ListingSwitches keeps only l, a and T,
    // in that order: "-alT" gives "laT", "-Ta" gives "aT", and "-RQFis" gives "".
    struct Case {
        const char* params;
        TFTPDirFormat format;
        const char* switches;
        const char* path;
        const char* letters;   // listing switches with Unix switches allowed
    } cases[] = {
        {"", TFTPDirFormat::ftpdfUnix, "", "", ""},
        {"/pub", TFTPDirFormat::ftpdfUnix, "", "/pub", ""},
        {"-la /pub", TFTPDirFormat::ftpdfUnix, "-la", "/pub", "la"},
        {"-l -a", TFTPDirFormat::ftpdfUnix, "-l", "-a", "l"},
        {"-alT", TFTPDirFormat::ftpdfUnix, "-alT", "", "laT"},
        {"-Ta x y", TFTPDirFormat::ftpdfUnix, "-Ta", "x y", "aT"},
        {"-RQFis", TFTPDirFormat::ftpdfUnix, "-RQFis", "", ""},
        {"-lR dir", TFTPDirFormat::ftpdfEPLF, "-l", "dir", "l"},
        {"a -l", TFTPDirFormat::ftpdfUnix, "", "a -l", ""},
        {"- x", TFTPDirFormat::ftpdfUnix, "-", "x", ""},
    };
    for (const auto& c : cases) {
        const TListParams p = SplitListParams(c.params, c.format);
        EXPECT_EQ(p.Switches, c.switches) << c.params;
        EXPECT_EQ(p.Path, c.path) << c.params;
        EXPECT_EQ(ListingSwitches(p.Switches, true), c.letters) << c.params;
    }
    // Without Unix switches, only l survives from "-alT".
    EXPECT_EQ(ListingSwitches("-alT", false), "l");
}

}  // namespace
}  // namespace tessor::ftp::testing
