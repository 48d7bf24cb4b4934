// Path resolution as pure text work: joining and normalising, separators,
// the parent token and the collapsing of doubled separators.
#include <gtest/gtest.h>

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

TEST_P(NormalizeJoinTest, JoinsAndNormalises) {
    const JoinCase& c = GetParam();
    EXPECT_EQ(NormalizeJoin(c.Base, c.Path), c.Expected) << "base " << c.Base << " path " << c.Path;
}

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

TEST(UnifySeparators, BackslashIsASeparatorOnlyInDosModes) {
    EXPECT_EQ(UnifySeparators("a\\b\\c", Mode::ftppDOS), "a/b/c");
    EXPECT_EQ(UnifySeparators("a\\b\\c", Mode::ftpOSDependent), "a/b/c");
    EXPECT_EQ(UnifySeparators("a\\b\\c", Mode::ftppUnix), "a\\b\\c");
}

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
    TFTPServer server;
    std::unique_ptr<TFTPServerContext> session;

    void MakeSession(Mode mode, const std::string& currentDir) {
        server.PathProcessing = mode;
        session = std::make_unique<TFTPServerContext>(server, TSocket());
        session->CurrentDir = currentDir;
    }
};

TEST_F(SessionPathTest, ResolvesAgainstTheCurrentDirectory) {
    MakeSession(Mode::ftpOSDependent, "/pub");
    EXPECT_EQ(ResolveClientPath(*session, "a\\b"), "/pub/a/b");
    EXPECT_EQ(ResolveClientPath(*session, "\\abs"), "/abs");
    MakeSession(Mode::ftppUnix, "/pub");
    EXPECT_EQ(ResolveClientPath(*session, "a\\b"), "/pub/a\\b");
}

TEST_F(SessionPathTest, ParentTokenFollowsTheProcessingMode) {
    MakeSession(Mode::ftpOSDependent, "/pub/docs");
    EXPECT_EQ(ParentDirToken(*session), "..\\");
    EXPECT_EQ(ResolveClientPath(*session, ParentDirToken(*session)), "/pub/");
    MakeSession(Mode::ftppDOS, "/");
    EXPECT_EQ(ResolveClientPath(*session, ParentDirToken(*session)), "/");
    MakeSession(Mode::ftppUnix, "/pub/docs");
    EXPECT_EQ(ParentDirToken(*session), "../");
}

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
