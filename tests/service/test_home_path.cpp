// The mapping of virtual paths into the home folder: pure text, checked with
// tables of ordinary and hostile paths.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <string>

#include "service/home_path.h"

namespace tessor::service {
namespace {

using namespace std::string_literals;

// kRoot is the program folder passed to MapToHomePath, and kBase is the prefix every mapped disk
// path must start with. kBase keeps the literal "..", so the prefix check in the mapping test
// compares text, not a resolved folder.
const std::string kRoot = "/srv/x/bin/";
const std::string kBase = "/srv/x/bin/../home";

// One input and the exact text the function under test must return for it.
struct TextCase {
    std::string In, Out;
};

// Each pair of separators of either kind folds into one "/", and a folded pair is not looked at
// again. So "a///b" keeps two slashes and "////" becomes "//", while a lone backslash just turns
// into "/".
TEST(NormalizeSlashes, FoldsPairsInOnePass) {
    const TextCase cases[] = {
        {"", ""},
        {"a/b", "a/b"},
        {"a\\b", "a/b"},
        {"a//b", "a/b"},
        {"a\\\\b", "a/b"},
        {"a///b", "a//b"},        // three in a row become two
        {"a/\\/b", "a//b"},
        {"////", "//"},
        {"\\", "/"},
    };
    for (const auto& c : cases) EXPECT_EQ(NormalizeSlashes(c.In), c.Out) << "input: " << c.In;
}

// Only "." and ".." are special steps. A ".." at the top is dropped rather than refused, relative
// input gains a leading slash, and a trailing slash survives after a name ("/a/b/") but not after
// "." ("/a/." gives "/a").
TEST(CanonicalizePath, ResolvesDotsWithoutClimbingAboveTheTop) {
    const TextCase cases[] = {
        {"", "/"},
        {"/", "/"},
        {"/a/./b", "/a/b"},
        {"/docs/../a.txt", "/a.txt"},
        {"\\..\\..\\x", "/x"},
        {"/../../etc/users.ini", "/etc/users.ini"},
        {"/a/b/../../..", "/"},
        {"/a/../", "/"},
        {"/a/b/", "/a/b/"},
        {"a/b", "/a/b"},
        {"/a//b", "/a/b"},
        {"/...", "/..."},          // three dots are a name
        {"/..x/y", "/..x/y"},
        {"/.hidden", "/.hidden"},
        {"/a/.", "/a"},
    };
    for (const auto& c : cases) EXPECT_EQ(CanonicalizePath(c.In), c.Out) << "input: " << c.In;
}

// IsHomeFolder is the flag expected when the request lands on the home folder itself rather than
// on something inside it.
struct MapCase {
    std::string Home, Path, Disk;
    bool IsHomeFolder;
};

// Every row must land under kBase. The flag is set only where the path canonicalizes to "/" ("/",
// "" and "/a/../.."), not for "/sub/". HomeDir is canonicalized the same way, so "../etc" becomes
// "/etc" and an empty HomeDir maps straight into kBase, never back into kRoot.
TEST(MapToHomePath, PlacesEveryPathInsideTheHomeFolder) {
    const MapCase cases[] = {
        {"anna", "/docs/../a.txt", kBase + "/anna/a.txt", false},
        {"anna", "/../../etc/users.ini", kBase + "/anna/etc/users.ini", false},
        {"anna", "..\\..\\x", kBase + "/anna/x", false},
        {"anna", "/a/./b", kBase + "/anna/a/b", false},
        {"anna", "/a/b/../../../../../../etc/passwd", kBase + "/anna/etc/passwd", false},
        {"anna", "/", kBase + "/anna/", true},
        {"anna", "", kBase + "/anna/", true},
        {"anna", "/a/../..", kBase + "/anna/", true},
        {"anna", "/sub/", kBase + "/anna/sub/", false},
        {"", "/a.txt", kBase + "/a.txt", false},              // empty HomeDir: the whole home folder
        {"", "/../bin/TessorFTPService", kBase + "/bin/TessorFTPService", false},
        {"", "/", kBase + "/", true},
        {"../etc", "/users.ini", kBase + "/etc/users.ini", false},   // HomeDir cannot escape either
        {"../../..", "/x", kBase + "/x", false},
        {"a/b", "/x", kBase + "/a/b/x", false},
        {"a\\b\\", "/x", kBase + "/a/b/x", false},
        {"/abs", "/x", kBase + "/abs/x", false},
        {"anna", "/" + std::string(2000, '.') + "/" + "./" + std::string(100, 'a'),
         kBase + "/anna/" + std::string(2000, '.') + "/" + std::string(100, 'a'), false},
    };
    for (const auto& c : cases) {
        TMappedPath m = MapToHomePath(kRoot, c.Home, c.Path);
        EXPECT_FALSE(m.Refused()) << c.Home << " | " << c.Path;
        EXPECT_EQ(m.DiskPath, c.Disk) << c.Home << " | " << c.Path;
        EXPECT_EQ(m.IsHomeFolder, c.IsHomeFolder) << c.Home << " | " << c.Path;
        // Both checks hold for every row whatever its table values. The search starts at
        // HomeBaseLength because kBase itself contains "/../".
        EXPECT_EQ(m.DiskPath.substr(0, m.HomeBaseLength), kBase);
        EXPECT_EQ(m.DiskPath.find("/../", m.HomeBaseLength), std::string::npos) << m.DiskPath;
    }
}

// A root folder without its trailing slash still yields the same kBase prefix.
TEST(MapToHomePath, AddsTheSeparatorARootFolderLacks) {
    EXPECT_EQ(MapToHomePath("/srv/x/bin", "u", "/f").DiskPath, kBase + "/u/f");
}

struct RefusalCase {
    const char* Name;
    std::string Home, Path;
    int Error;
};

// A refused mapping sets Refused(), puts an errno value in Error and leaves DiskPath empty.
TEST(MapToHomePath, RefusesWithoutTouchingTheDisk) {
    const std::string longPath = "/" + std::string(PATH_MAX, 'a');
    // This builds repeated "/a/.." steps until the text exceeds PATH_MAX. It canonicalizes to "/",
    // so the refusal shows that the raw length is checked too, not only the result.
    const std::string manySteps = [] {
        std::string p;
        while (p.size() <= PATH_MAX) p += "/a/..";
        return p;
    }();
    // Within the limit itself, but not once placed under the home folder.
    const std::string longResult = "/" + std::string(PATH_MAX - 2, 'b');
    // longResult alone is PATH_MAX - 1 characters and passes on its own. It fails only once kBase
    // and "/u" are put in front of it.
    const RefusalCase cases[] = {
        {"NUL in the path", "u", "/a\0b"s, EINVAL},
        {"NUL at the end", "u", "/a.txt\0"s, EINVAL},
        {"NUL in HomeDir", "u\0x"s, "/a", EINVAL},
        {"path over PATH_MAX", "u", longPath, ENAMETOOLONG},
        {"steps that cancel out but are too long", "u", manySteps, ENAMETOOLONG},
        {"disk path over PATH_MAX", "u", longResult, ENAMETOOLONG},
        {"HomeDir over PATH_MAX", std::string(PATH_MAX + 1, 'h'), "/a", ENAMETOOLONG},
    };
    for (const auto& c : cases) {
        TMappedPath m = MapToHomePath(kRoot, c.Home, c.Path);
        EXPECT_TRUE(m.Refused()) << c.Name;
        EXPECT_EQ(m.Error, c.Error) << c.Name;
        EXPECT_TRUE(m.DiskPath.empty()) << c.Name;
    }
}

}  // namespace
}  // namespace tessor::service
