// The service's listing hook on a real folder tree: which entries it adds,
// their kinds, sizes and times, the line style it sets, its log line, and
// folders that are missing or are files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <map>

#include "ftp/list_output.h"
#include "ftp/list_time.h"
#include "service/home_tree.h"
#include "service/listing_hook.h"
#include "service/tessor_ftp.h"

namespace tessor::service {
namespace {

using ftp::TDirItemType;
using ftp::TFTPListOutput;
using testing::HomeTree;
using testing::TestSession;
namespace fs = std::filesystem;

// Sets the modification time of a file to a local date and time.
void SetLocalMTime(const fs::path& path, int y, int mo, int d, int h, int mi, int s) {
    // tm_isdst = -1 lets mktime decide daylight saving itself, so the fields read as local wall
    // time for both the January and the July dates used below.
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    tm.tm_isdst = -1;
    // Access and modification times get the same value. AT_SYMLINK_NOFOLLOW would change a link
    // itself rather than its target.
    const timespec times[2] = {{std::mktime(&tm), 0}, {std::mktime(&tm), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// The fixture is a HomeTree temporary tree with a module whose root is that tree's program folder.
class ListingHook : public HomeTree {
protected:
    TTessorFTP Module;

    void SetUp() override {
        HomeTree::SetUp();
        Module.SetRootFolder(RootFolder);
    }

    // List calls the hook directly for a session named "u". The listing starts in MS-DOS style, so
    // the check after the call proves the hook sets Unix style itself. handle_ is kept for the log
    // test.
    TFTPListOutput List(const std::string& path) {
        TestSession session(Module.FTPS(), "u", "u");
        handle_ = session.Handle();
        TFTPListOutput listing;
        listing.LineStyle = ftp::TListLineStyle::llsMSDOS;   // the hook puts its own style in
        Module.FTPS().Events.OnListDirectory(*session, path, listing, "LIST", "-la");
        EXPECT_EQ(listing.LineStyle, ftp::TListLineStyle::llsUnix);
        return listing;
    }

    // The map sorts by name, so order checks must read the listing itself. Its pointers are valid
    // only while that listing lives.
    static std::map<std::string, const ftp::TFTPListOutputItem*> ByName(const TFTPListOutput& listing) {
        std::map<std::string, const ftp::TFTPListOutputItem*> out;
        for (size_t i = 0; i < listing.Count(); ++i) out[listing[i].EntryName] = &listing[i];
        return out;
    }

    std::string handle_;
};

// Dot-named entries, the FIFO, the socket and the dangling link are all left out. Links to a file
// or a folder are listed as what they point to, so link.txt carries a.txt's size of 3, and "." and
// ".." are added.
TEST_F(ListingHook, ListsFilesAndFoldersButNotHiddenOrSpecialEntries) {
    fs::create_directories(Home("pub/sub"));
    WriteFile(Home("pub/a.txt"), "abc");
    WriteFile(Home("pub/.hidden"), "secret");
    fs::create_directories(Home("pub/.hiddendir"));
    ASSERT_EQ(::mkfifo(Home("pub/pipe").c_str(), 0600), 0);
    fs::create_symlink("a.txt", Home("pub/link.txt"));
    fs::create_symlink("sub", Home("pub/linkdir"));
    fs::create_symlink("nowhere", Home("pub/dangling"));
    {
        // The socket is bound only when its path fits in sun_path. If it does not fit, no socket
        // entry exists and the expected names are unchanged.
        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const std::string where = Home("pub/sock").string();
        if (where.size() < sizeof addr.sun_path) {
            std::copy(where.begin(), where.end(), addr.sun_path);
            ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        }
        ::close(s);
    }

    const TFTPListOutput listing = List("/pub/");
    auto entries = ByName(listing);
    std::vector<std::string> names;
    for (const auto& [name, entry] : entries) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", "a.txt", "link.txt", "linkdir", "sub"}));

    const struct {
        const char* name;
        TDirItemType kind;
        int64_t size;
    } expected[] = {
        {".", TDirItemType::ditDirectory, 0},     {"..", TDirItemType::ditDirectory, 0},
        {"a.txt", TDirItemType::ditFile, 3},      {"link.txt", TDirItemType::ditFile, 3},
        {"linkdir", TDirItemType::ditDirectory, 0}, {"sub", TDirItemType::ditDirectory, 0},
    };
    // Every listed entry has its local time set, a zero UTC time and an empty owner. Folders
    // report size 0.
    for (const auto& e : expected) {
        ASSERT_TRUE(entries.count(e.name)) << e.name;
        EXPECT_EQ(entries[e.name]->EntryKind, e.kind) << e.name;
        EXPECT_EQ(entries[e.name]->EntrySize, e.size) << e.name;
        EXPECT_NE(entries[e.name]->MTimeLocal, 0.0) << e.name;
        EXPECT_EQ(entries[e.name]->MTimeUtc, 0.0) << e.name;
        EXPECT_EQ(entries[e.name]->Owner, "") << e.name;
    }
}

// The names are written out of alphabetical order, so a hook that sorted its entries would differ
// from the directory_iterator order it must keep.
TEST_F(ListingHook, KeepsTheOrderOfTheFileSystem) {
    for (const char* name : {"m", "b", "z", "a", "k"}) WriteFile(Home(name), "x");
    std::vector<std::string> disk;   // what a plain walk of the folder sees, in its order
    for (const auto& item : fs::directory_iterator(Home())) disk.push_back(item.path().filename());
    const TFTPListOutput listing = List("/");
    std::vector<std::string> listed;
    for (size_t i = 0; i < listing.Count(); ++i)
        if (listing[i].EntryName != "." && listing[i].EntryName != "..") listed.push_back(listing[i].EntryName);
    EXPECT_EQ(listed, disk);
}

// Seconds are rounded down to an even value: 7 becomes 6, while 58 stays 58.
TEST_F(ListingHook, TimesAreLocalInTwoSecondSteps) {
    WriteFile(Home("odd"), "");
    WriteFile(Home("even"), "");
    SetLocalMTime(Home("odd"), 2007, 1, 5, 14, 3, 7);
    SetLocalMTime(Home("even"), 2007, 7, 5, 9, 8, 58);
    auto listing = List("/");
    auto entries = ByName(listing);
    const auto odd = ftp::listing::DecodeDateTime(entries["odd"]->MTimeLocal);
    EXPECT_EQ(odd.Year, 2007);
    EXPECT_EQ(odd.Month, 1);
    EXPECT_EQ(odd.Day, 5);
    EXPECT_EQ(odd.Hour, 14);
    EXPECT_EQ(odd.Minute, 3);
    EXPECT_EQ(odd.Second, 6);
    EXPECT_EQ(odd.Millisecond, 0);
    const auto even = ftp::listing::DecodeDateTime(entries["even"]->MTimeLocal);
    EXPECT_EQ(even.Month, 7);
    EXPECT_EQ(even.Hour, 9);
    EXPECT_EQ(even.Minute, 8);
    EXPECT_EQ(even.Second, 58);
}

TEST_F(ListingHook, LargeFilesKeepTheirFullSize) {
    // 5 GB is past 32 bits, so a narrowed size would show. truncate makes the file sparse, and the
    // test is skipped where the file system refuses.
    const int64_t size = 5368709120LL;   // 5 GB, sparse
    WriteFile(Home("big.iso"), "");
    if (::truncate(Home("big.iso").c_str(), size) != 0) GTEST_SKIP() << "no sparse 5 GB file here";
    auto listing = List("/");
    EXPECT_EQ(ByName(listing)["big.iso"]->EntrySize, size);
}

// These paths are a missing folder, a file given as a folder, and ".." paths that canonicalize to
// a nonexistent home/etc. Root/etc/secret exists outside the home folder, so an empty listing
// shows that nothing there was reached.
TEST_F(ListingHook, NothingToListGivesAnEmptyListing) {
    WriteFile(Home("file.txt"), "x");
    fs::create_directories(Root / "etc" / "secret");
    for (const char* path : {"/missing/", "/file.txt/", "/../../etc/", "/..\\..\\etc/"})
        EXPECT_EQ(List(path).Count(), 0u) << path;
    // The explicit length 5 keeps the NUL inside the path.
    const std::string nul("/a\0b/", 5);
    EXPECT_EQ(List(nul).Count(), 0u);
}

// One request writes exactly one line with the user, session handle, command and path.
TEST_F(ListingHook, LogsTheRequest) {
    ClearLog();
    List("/pub/");
    const auto lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "пользователь u handle:" + handle_ + " запросил LIST /pub/");
}

}  // namespace
}  // namespace tessor::service
