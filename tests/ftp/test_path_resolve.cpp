// Path resolution as pure text work (joining and normalising, separators, the
// parent token, doubled separators), then the path commands over the engine.
#include <gtest/gtest.h>

#include <mutex>

#include "engine_fixture.h"
#include "ftp/path_resolve.h"
#include "ftp/server.h"
#include "ftp/server_context.h"

namespace tessor::ftp {
namespace {

using Mode = TFTPPathProcessing;

struct JoinCase {
    const char* Base;
    const char* Path;
    const char* Expected;
};

class NormalizeJoinTest : public ::testing::TestWithParam<JoinCase> {};

// Each table row becomes its own test instance, and the streamed base and path name the failing
// row in the output.
TEST_P(NormalizeJoinTest, JoinsAndNormalises) {
    const JoinCase& c = GetParam();
    EXPECT_EQ(NormalizeJoin(c.Base, c.Path), c.Expected) << "base " << c.Base << " path " << c.Path;
}

// A trailing separator on the path decides the trailing separator of the result: "/pub/docs" with
// ".." gives "/pub", and with "../" gives "/pub/". A leading ".." is consumed even without a
// following separator, so "/pub" with "..x" climbs to "/" and then appends "x". Likewise, "/pub/a"
// with "..." climbs to "/pub" and keeps the remaining ".". Absolute paths skip both the join and
// the cleanup.
INSTANTIATE_TEST_SUITE_P(Table, NormalizeJoinTest, ::testing::Values(
    JoinCase{"/pub", "docs", "/pub/docs"},
    JoinCase{"/pub/", "docs", "/pub/docs"},
    JoinCase{"/pub", "docs/", "/pub/docs/"},             // a trailing separator of the path stays
    JoinCase{"/pub", "", "/pub/"},                       // an empty path counts as trailing
    JoinCase{"/", "", "/"},
    JoinCase{"/pub/docs", "../", "/pub/"},
    JoinCase{"/pub/docs", "..", "/pub"},
    JoinCase{"/pub", "../..", "/"},                      // never above the root
    JoinCase{"/", "../../../etc", "/etc"},
    JoinCase{"/pub/docs", "../x", "/pub/x"},
    JoinCase{"/pub", "a//b", "/pub/a/b"},                // doubled separators collapse
    JoinCase{"/pub", "x/./y", "/pub/x/./y"},             // a single dot is kept
    JoinCase{"/pub", "..x", "/x"},                       // ".." followed by "x"
    JoinCase{"/pub/a", "...", "/pub/."},                 // ".." and then "."
    JoinCase{"/pub", "/a/../b", "/a/../b"},              // absolute: taken as sent
    JoinCase{"/pub", "/a//b", "/a//b"},
    JoinCase{"", "a/b", "a/b"},
    JoinCase{"/pub/", "../", "/"}));

// In DOS and OS-dependent modes every backslash becomes "/". In Unix mode a backslash is an
// ordinary name character.
TEST(UnifySeparators, BackslashIsASeparatorOnlyInDosModes) {
    EXPECT_EQ(UnifySeparators("a\\b\\c", Mode::ftppDOS), "a/b/c");
    EXPECT_EQ(UnifySeparators("a\\b\\c", Mode::ftpOSDependent), "a/b/c");
    EXPECT_EQ(UnifySeparators("a\\b\\c", Mode::ftppUnix), "a\\b\\c");
}

// One row: the processing mode, the input, and the result expected from StripTrailingSeparator.
struct StripCase {
    Mode Processing;
    const char* Path;
    const char* Expected;
};

class StripTrailingTest : public ::testing::TestWithParam<StripCase> {};

TEST_P(StripTrailingTest, RemovesOneSeparator) {
    const StripCase& c = GetParam();
    EXPECT_EQ(StripTrailingSeparator(c.Path, c.Processing), c.Expected) << c.Path;
}

// At most one separator is removed, so "docs//" keeps one. An empty input or a lone separator
// becomes "/". In Unix mode a trailing backslash is not a separator. Custom mode changes nothing,
// and an empty input stays empty.
INSTANTIATE_TEST_SUITE_P(Table, StripTrailingTest, ::testing::Values(
    StripCase{Mode::ftpOSDependent, "docs/", "docs"},
    StripCase{Mode::ftpOSDependent, "docs\\", "docs"},
    StripCase{Mode::ftpOSDependent, "docs//", "docs/"},     // only one
    StripCase{Mode::ftpOSDependent, "", "/"},
    StripCase{Mode::ftpOSDependent, "/", "/"},
    StripCase{Mode::ftpOSDependent, "\\", "/"},
    StripCase{Mode::ftppDOS, "a\\", "a"},
    StripCase{Mode::ftppUnix, "a\\", "a\\"},
    StripCase{Mode::ftppUnix, "a/", "a"},
    StripCase{Mode::ftppUnix, "", "/"},
    StripCase{Mode::ftppCustom, "a/", "a/"},
    StripCase{Mode::ftppCustom, "", ""}));

// Each of the four pairs ("//", "\\\\", "/\\", "\\/") becomes a single "/" or "\\" in one pass. A
// run of three separators therefore still leaves two.
TEST(CollapseDoubledSeparators, FourReplacementsOnePassEach) {
    EXPECT_EQ(CollapseDoubledSeparators("/a//b"), "/a/b");
    EXPECT_EQ(CollapseDoubledSeparators("///"), "//");          // one pass only
    EXPECT_EQ(CollapseDoubledSeparators("a\\\\b"), "a\\b");
    EXPECT_EQ(CollapseDoubledSeparators("a/\\b"), "a/b");
    EXPECT_EQ(CollapseDoubledSeparators("a\\/b"), "a/b");
    EXPECT_EQ(CollapseDoubledSeparators("/plain/path"), "/plain/path");
}

// A session without a network connection: enough for the routines that read
// the engine's settings and the current directory.
class SessionPathTest : public ::testing::Test {
protected:
    // The server is shared by every session a test makes; its PathProcessing mode is what the path
    // routines read.
    TFTPServer server;
    std::unique_ptr<TFTPServerContext> session;

    // The mode is written to the server first, and then a fresh context replaces any earlier one.
    // This lets one test try several modes in turn. The default TSocket means no network traffic
    // takes place.
    void MakeSession(Mode mode, const std::string& currentDir) {
        server.PathProcessing = mode;
        session = std::make_unique<TFTPServerContext>(server, TSocket());
        session->CurrentDir = currentDir;
    }
};

// In OS-dependent mode "a\\b" becomes "a/b" before the join. "\\abs" becomes "/abs", which is
// absolute and so ignores "/pub". In Unix mode "a\\b" stays one name under "/pub".
TEST_F(SessionPathTest, ResolvesAgainstTheCurrentDirectory) {
    MakeSession(Mode::ftpOSDependent, "/pub");
    EXPECT_EQ(ResolveClientPath(*session, "a\\b"), "/pub/a/b");
    EXPECT_EQ(ResolveClientPath(*session, "\\abs"), "/abs");
    MakeSession(Mode::ftppUnix, "/pub");
    EXPECT_EQ(ResolveClientPath(*session, "a\\b"), "/pub/a\\b");
}

// The OS-dependent token "..\\" resolves like "../": from "/pub/docs" it gives "/pub/" with its
// trailing separator. From the root in DOS mode it stays at "/".
TEST_F(SessionPathTest, ParentTokenFollowsTheProcessingMode) {
    MakeSession(Mode::ftpOSDependent, "/pub/docs");
    EXPECT_EQ(ParentDirToken(*session), "..\\");
    EXPECT_EQ(ResolveClientPath(*session, ParentDirToken(*session)), "/pub/");
    MakeSession(Mode::ftppDOS, "/");
    EXPECT_EQ(ResolveClientPath(*session, ParentDirToken(*session)), "/");
    MakeSession(Mode::ftppUnix, "/pub/docs");
    EXPECT_EQ(ParentDirToken(*session), "../");
}

// In custom mode no unifying or joining happens. The hook sees the raw text, and whatever it
// writes back is the result. ParentDirToken also passes ".." through the hook, giving "custom:..".
// A count of two recorded paths means one hook call per routine. With no hook set, the path comes
// back untouched, including its doubled separator.
TEST_F(SessionPathTest, CustomProcessingLeavesEverythingToTheHook) {
    std::vector<std::string> seen;
    server.Events.OnCustomPathProcess = [&](TFTPServerContext&, std::string& path) {
        seen.push_back(path);
        path = "custom:" + path;
    };
    MakeSession(Mode::ftppCustom, "/pub");
    EXPECT_EQ(ResolveClientPath(*session, "a\\..\\b"), "custom:a\\..\\b");
    EXPECT_EQ(ParentDirToken(*session), "custom:..");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], "a\\..\\b");

    server.Events.OnCustomPathProcess = nullptr;
    EXPECT_EQ(ResolveClientPath(*session, "x//y"), "x//y");   // no hook: unchanged
}

TEST_F(SessionPathTest, CustomHookIsNotCalledInOtherModes) {
    int calls = 0;
    server.Events.OnCustomPathProcess = [&](TFTPServerContext&, std::string&) { ++calls; };
    MakeSession(Mode::ftpOSDependent, "/pub");
    ResolveClientPath(*session, "x");
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace tessor::ftp

// ---- the path commands over the in-process engine ---------------------------

namespace tessor::ftp::testing {
namespace {

// Hooks that accept everything and write down what they were asked.
class PathCommandFixture : public EngineFixture {
protected:
    // Hooks run on the session's thread while the test thread reads the calls, so every access to
    // calls goes through this lock.
    std::mutex lock;                     // the session thread records, the test reads
    std::vector<std::string> calls;

    void Record(std::string call) {
        std::lock_guard<std::mutex> l(lock);
        calls.push_back(std::move(call));
    }
    // An empty string means no hook has been called since the last clear; the tables use it for
    // "no call".
    std::string LastCall() {
        std::lock_guard<std::mutex> l(lock);
        return calls.empty() ? "" : calls.back();
    }
    void ClearCalls() {
        std::lock_guard<std::mutex> l(lock);
        calls.clear();
    }

    // Every hook records its resolved argument so the tests can check path resolution at the hook
    // boundary. The MKD hook throws for names containing "forbidden", and the session turns the
    // error text into the reply. The SIZE hook sets a size only for two known paths; one of them
    // is above 32 bits, to check that large sizes are formatted in full.
    void InstallHooks() {
        Server.Events.OnUserLogin = SimpleLogin("bob", "secret");
        Server.Events.OnChangeDirectory = [this](TFTPServerContext&, std::string& d) { Record("cd " + d); };
        Server.Events.OnMakeDirectory = [this](TFTPServerContext&, std::string& d) {
            Record("mkd " + d);
            if (d.find("forbidden") != std::string::npos) throw TFTPError("Unable to create directory");
        };
        Server.Events.OnRemoveDirectory = [this](TFTPServerContext&, std::string& d) { Record("rmd " + d); };
        Server.Events.OnDeleteFile = [this](TFTPServerContext&, const std::string& p) { Record("dele " + p); };
        Server.Events.OnRenameFile = [this](TFTPServerContext&, const std::string& from, const std::string& to) {
            Record("ren " + from + " -> " + to);
        };
        Server.Events.OnGetFileSize = [this](TFTPServerContext&, const std::string& p, int64_t& size) {
            Record("size " + p);
            if (p == "/pub/readme.txt") size = 1234;
            if (p == "/pub/huge.iso") size = 5368709120LL;
        };
    }

    // The setup CWD passes through the same cd hook, so the calls are cleared afterwards. As a
    // result, LastCall only reports what the command under test did.
    TestClient LoggedInAt(const std::string& dir) {
        TestClient c = Connect();
        LogIn(c, "bob", "secret");
        EXPECT_EQ(c.Command("CWD " + dir).Code, 250);
        ClearCalls();
        return c;
    }

    // Only the final reply line is returned, which for PWD is the single quoted-directory line.
    std::string Pwd(TestClient& c) { return c.Command("PWD").Last(); }
};

// One row of the command table. Each row starts a fresh server and session.
struct PathCase {
    const char* Start;      // CurrentDir before the command
    const char* Command;
    const char* HookCall;   // what the hook was asked ("" for no call)
    const char* Reply;      // the whole reply line
    const char* DirAfter;   // CurrentDir afterwards
};

// Gives failing parameterised cases a readable name, made of the start directory and the command,
// instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const PathCase& c) { return os << c.Start << " | " << c.Command; }

class PathCommandTest : public PathCommandFixture, public ::testing::WithParamInterface<PathCase> {};

// Hooks are installed before Start, as in every test here. The row is then checked three ways: the
// final reply line, the last hook argument, and the directory PWD reports afterwards.
TEST_P(PathCommandTest, ResolvesCallsAndAnswers) {
    const PathCase& p = GetParam();
    InstallHooks();
    Start();
    TestClient c = LoggedInAt(p.Start);
    EXPECT_EQ(c.Command(p.Command).Last(), p.Reply);
    EXPECT_EQ(LastCall(), p.HookCall);
    EXPECT_EQ(Pwd(c), std::string("257 \"") + p.DirAfter + "\" is working directory.");
}

constexpr const char* kCwdOk = "250 CWD Command successful.";
constexpr const char* kDone250 = "250 Requested file action okay, completed.";
constexpr const char* kDone257 = "257 Requested file action okay, completed.";

// Over the engine, a trailing separator on a CWD argument is dropped before the hook sees it.
// Doubled separators in an absolute path are collapsed, but ".." inside it is kept. A bare CWD or
// RMD targets "/". A failing MKD answers 550 and a failing XMKD answers 551. RNTO without RNFR
// renames from an empty source. The relative "../etc/users.ini" from "/pub" reaches the hook as
// "/etc/users.ini". Unsupported verbs are echoed in upper case with code 500.
INSTANTIATE_TEST_SUITE_P(Table, PathCommandTest, ::testing::Values(
    PathCase{"/pub", "CWD docs", "cd /pub/docs", kCwdOk, "/pub/docs"},
    PathCase{"/pub", "CWD docs/", "cd /pub/docs", kCwdOk, "/pub/docs"},
    PathCase{"/pub", "CWD docs\\", "cd /pub/docs", kCwdOk, "/pub/docs"},
    PathCase{"/pub", "CWD", "cd /", kCwdOk, "/"},
    PathCase{"/pub", "CWD /", "cd /", kCwdOk, "/"},
    PathCase{"/pub", "CWD \\", "cd /", kCwdOk, "/"},
    PathCase{"/pub/docs", "CWD ..", "cd /pub/", kCwdOk, "/pub/"},
    PathCase{"/", "CWD ..", "cd /", kCwdOk, "/"},
    PathCase{"/pub", "CWD ../..", "cd /", kCwdOk, "/"},
    PathCase{"/pub/docs", "CWD ../x", "cd /pub/x", kCwdOk, "/pub/x"},
    PathCase{"/pub", "CWD a\\b", "cd /pub/a/b", kCwdOk, "/pub/a/b"},
    PathCase{"/pub", "CWD a//b", "cd /pub/a/b", kCwdOk, "/pub/a/b"},
    PathCase{"/pub", "CWD /a//b", "cd /a/b", kCwdOk, "/a/b"},
    PathCase{"/pub", "CWD /a/../b", "cd /a/../b", kCwdOk, "/a/../b"},
    PathCase{"/pub", "CWD x/./y", "cd /pub/x/./y", kCwdOk, "/pub/x/./y"},
    PathCase{"/pub", "CWD .", "cd /pub", kCwdOk, "/pub"},
    PathCase{"/pub", "XCWD docs", "cd /pub/docs", "250 XCWD Command successful.", "/pub/docs"},
    PathCase{"/pub/docs", "CDUP", "cd /pub/", "250 \"/pub/\" is working directory.", "/pub/"},
    PathCase{"/pub/docs", "XCUP", "cd /pub/", "250 \"/pub/\" is working directory.", "/pub/"},
    PathCase{"/", "CDUP", "cd /", "250 \"/\" is working directory.", "/"},
    PathCase{"/pub", "MKD new/", "mkd /pub/new", kDone257, "/pub"},
    PathCase{"/pub", "MKD new", "mkd /pub/new", kDone257, "/pub"},
    PathCase{"/pub", "XMKD a\\b\\", "mkd /pub/a/b", kDone257, "/pub"},
    PathCase{"/pub", "MKD forbidden", "mkd /pub/forbidden", "550 Unable to create directory", "/pub"},
    PathCase{"/pub", "XMKD forbidden", "mkd /pub/forbidden", "551 Unable to create directory", "/pub"},
    PathCase{"/pub", "RMD", "rmd /", kDone250, "/pub"},
    PathCase{"/pub", "XRMD old\\", "rmd /pub/old", kDone250, "/pub"},
    PathCase{"/pub", "DELE readme.txt", "dele /pub/readme.txt", kDone250, "/pub"},
    PathCase{"/pub", "DELE ../etc/users.ini", "dele /etc/users.ini", kDone250, "/pub"},
    PathCase{"/pub", "RNTO b.txt", "ren  -> /pub/b.txt", "250 Ok", "/pub"},
    PathCase{"/pub", "RNFR a.txt", "", "350 Requested file action pending further information.", "/pub"},
    PathCase{"/pub", "SIZE missing.txt", "size /pub/missing.txt",
             "550 Requested action aborted: local error in processing.", "/pub"},
    PathCase{"/pub", "SIZE readme.txt", "size /pub/readme.txt", "213 1234", "/pub"},
    PathCase{"/pub", "SIZE huge.iso", "size /pub/huge.iso", "213 5368709120", "/pub"},
    PathCase{"/pub", "MDTM readme.txt", "", "500 'MDTM readme.txt': command not understood.", "/pub"},
    PathCase{"/pub", "mff x readme.txt", "", "500 'MFF x readme.txt': command not understood.", "/pub"},
    PathCase{"/pub", "MFMT 20200101000000 readme.txt", "",
             "500 'MFMT 20200101000000 readme.txt': command not understood.", "/pub"},
    PathCase{"/pub", "MFCT 20200101000000 readme.txt", "",
             "500 'MFCT 20200101000000 readme.txt': command not understood.", "/pub"}));

// The source remembered by RNFR survives a successful RNTO, so a second RNTO renames from
// "/pub/a.txt" again.
TEST_F(PathCommandFixture, RenameUsesTheRememberedSourceAndKeepsIt) {
    InstallHooks();
    Start();
    TestClient c = LoggedInAt("/pub");
    EXPECT_EQ(c.Command("RNFR a.txt").Code, 350);
    EXPECT_EQ(LastCall(), "");   // RNFR calls no hook
    EXPECT_EQ(c.Command("RNTO b.txt").Last(), "250 Ok");
    EXPECT_EQ(LastCall(), "ren /pub/a.txt -> /pub/b.txt");
    EXPECT_EQ(c.Command("RNTO c.txt").Code, 250);
    EXPECT_EQ(LastCall(), "ren /pub/a.txt -> /pub/c.txt");
}

// The hook accepts only "/pub", so the setup CWD succeeds. Its error text becomes the reply, with
// 550 for CWD and 551 for XCUP, and the current directory is left unchanged.
TEST_F(PathCommandFixture, FailedChangeLeavesTheCurrentDirectory) {
    InstallHooks();
    Server.Events.OnChangeDirectory = [this](TFTPServerContext&, std::string& d) {
        Record("cd " + d);
        if (d != "/pub") throw TFTPError("No such folder");
    };
    Start();
    TestClient c = LoggedInAt("/pub");
    EXPECT_EQ(c.Command("CWD nope").Last(), "550 No such folder");
    EXPECT_EQ(c.Command("XCUP").Last(), "551 No such folder");
    EXPECT_EQ(Pwd(c), "257 \"/pub\" is working directory.");
}

// Whatever the hook writes into d becomes the new directory. Login's "CWD /" becomes
// "/elsewhere/". "CWD x" then joins to "/elsewhere/x", and the hook prefixes it again.
TEST_F(PathCommandFixture, HookMayChangeTheNewDirectory) {
    InstallHooks();
    Server.Events.OnChangeDirectory = [](TFTPServerContext&, std::string& d) { d = "/elsewhere" + d; };
    Start();
    TestClient c = LoggedInAt("/");
    EXPECT_EQ(c.Command("CWD x").Code, 250);
    EXPECT_EQ(Pwd(c), "257 \"/elsewhere/elsewhere/x\" is working directory.");
}

// A quote inside the directory name is sent unchanged, not doubled, by both PWD and XPWD.
TEST_F(PathCommandFixture, WorkingDirectoryTextKeepsQuotesAsTheyAre) {
    InstallHooks();
    Start();
    TestClient c = LoggedInAt("/a\"b");
    EXPECT_EQ(Pwd(c), "257 \"/a\"b\" is working directory.");
    EXPECT_EQ(c.Command("XPWD").Last(), "257 \"/a\"b\" is working directory.");
}

// Unix mode still resolves ".." to "/pub/", but it keeps the backslash in "a\\b" as part of one
// name.
TEST_F(PathCommandFixture, UnixProcessingKeepsBackslashes) {
    InstallHooks();
    Server.PathProcessing = TFTPPathProcessing::ftppUnix;
    Start();
    TestClient c = LoggedInAt("/pub/docs");
    EXPECT_EQ(c.Command("CWD ..").Code, 250);
    EXPECT_EQ(LastCall(), "cd /pub/");
    EXPECT_EQ(c.Command("CWD a\\b").Code, 250);
    EXPECT_EQ(LastCall(), "cd /pub/a\\b");
}

// The first CWD makes a directory of 3001 characters and is accepted. The second would make 6002
// and is refused. The directory stays at the first result.
TEST_F(PathCommandFixture, CurrentDirectoryCannotGrowWithoutBound) {
    InstallHooks();
    Start();
    TestClient c = LoggedInAt("/");
    const std::string name(3000, 'n');
    EXPECT_EQ(c.Command("CWD " + name).Code, 250);
    EXPECT_EQ(c.Command("CWD " + name).Last(), "550 Path too long.");
    EXPECT_EQ(Pwd(c), "257 \"/" + name + "\" is working directory.");
}

// Before login, most path commands answer 530, but DELE answers 550 and the verbs MDTM and MFF are
// not recognised. No hook runs for any of them.
TEST_F(PathCommandFixture, BeforeLoginEveryPathCommandIsRefused) {
    InstallHooks();
    Start();
    TestClient c = Connect();
    for (const char* line : {"CWD /x", "XCWD x", "CDUP", "XCUP", "PWD", "XPWD", "MKD x", "XMKD x", "RMD x",
                             "XRMD x", "RNFR x", "RNTO x", "SIZE x", "MFMT 20200101000000 x", "MFCT 1 x"})
        EXPECT_EQ(c.Command(line).Last(), "530 Not logged in.") << line;
    EXPECT_EQ(c.Command("DELE readme.txt").Last(), "550 Requested file action not taken.");
    EXPECT_EQ(c.Command("MDTM readme.txt").Last(), "500 'MDTM readme.txt': command not understood.");
    EXPECT_EQ(c.Command("MFF x").Last(), "500 'MFF x': command not understood.");
    EXPECT_EQ(LastCall(), "");
}

// With only the login hook set, each path verb answers 550 "not implemented" and quotes its own
// name. SIZE instead answers as an unknown command, while PWD needs no hook and still works.
TEST_F(PathCommandFixture, MissingHooksAreAnsweredAsNotImplemented) {
    Server.Events.OnUserLogin = SimpleLogin("bob", "secret");
    Start();
    TestClient c = Connect();
    LogIn(c, "bob", "secret");
    const std::pair<const char*, const char*> cases[] = {
        {"CWD x", "550 \"CWD\" Command not implemented."},   {"XCWD x", "550 \"XCWD\" Command not implemented."},
        {"CDUP", "550 \"CDUP\" Command not implemented."},   {"XCUP", "550 \"XCUP\" Command not implemented."},
        {"RMD x", "550 \"RMD\" Command not implemented."},   {"XRMD x", "550 \"XRMD\" Command not implemented."},
        {"MKD x", "550 \"MKD\" Command not implemented."},   {"DELE x", "550 \"DELE\" Command not implemented."},
        {"RNFR x", "550 \"RNFR\" Command not implemented."}, {"RNTO x", "550 \"RNTO\" Command not implemented."},
        {"SIZE x", "500 'SIZE x': command not understood."},
    };
    for (const auto& [line, reply] : cases) EXPECT_EQ(c.Command(line).Last(), reply) << line;
    EXPECT_EQ(c.Command("PWD").Last(), "257 \"/\" is working directory.");
}

}  // namespace
}  // namespace tessor::ftp::testing
