// The file hooks as the engine calls them: each one's disk effect inside the
// home folder and its exact event-log lines.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ftp/command.h"
#include "ftp/list_output.h"
#include "home_tree.h"
#include "service/store_stream.h"
#include "service/tessor_ftp.h"

namespace tessor::service {
namespace {

using testing::HomeTree;
using testing::TestSession;
namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using namespace std::string_literals;

// Calls the module's event hooks directly against a session whose home folder is u. Each hook's
// effect on Root/home/u and its log lines can then be checked without a client.
class FileHooksTest : public HomeTree {
protected:
    void SetUp() override {
        HomeTree::SetUp();
        // The root folder is set before the session is made, because the hooks form disk paths
        // from it.
        Module.SetRootFolder(RootFolder);
        Session = std::make_unique<TestSession>(Module.FTPS(), "u", "u");
        H = Session->Handle();
        // Most hook lines begin with this user-and-handle prefix, where the handle is the
        // session's control socket number.
        Who = "пользователь u handle:" + H;
    }
    void TearDown() override {
        // The session is reset first, so it is gone before HomeTree removes the tree.
        Session.reset();
        HomeTree::TearDown();
    }

    ftp::TFTPServerEvents& Ev() { return Module.FTPS().Events; }
    ftp::TFTPServerContext& S() { return **Session; }

    // The hook leaves the stream null when it refuses the file.
    std::unique_ptr<ftp::TStream> Retrieve(const std::string& path) {
        std::unique_ptr<ftp::TStream> stream;
        Ev().OnRetrieveFile(S(), path, stream);
        return stream;
    }
    std::unique_ptr<ftp::TStream> Store(const std::string& path, bool append = false) {
        std::unique_ptr<ftp::TStream> stream;
        Ev().OnStoreFile(S(), path, append, stream);
        return stream;
    }
    int64_t Size(const std::string& path) {
        // The -1 stays when the hook sets no size, and the failing cases rely on that.
        int64_t size = -1;
        Ev().OnGetFileSize(S(), path, size);
        return size;
    }
    static std::string ReadAll(ftp::TStream& stream) {
        std::string out;
        char buffer[4096];
        while (size_t n = stream.Read(buffer, sizeof buffer)) out.append(buffer, n);
        return out;
    }

    TTessorFTP Module;
    std::unique_ptr<TestSession> Session;
    std::string H, Who;
};

TEST_F(FileHooksTest, ChangeDirectoryAcceptsAnyFolderWithoutTheDisk) {
    std::string dir = "/no/such/folder";
    // Only the session's current folder changes; nothing on disk is checked or created.
    Ev().OnChangeDirectory(S(), dir);
    EXPECT_EQ(S().CurrentDir, "/no/such/folder");
    EXPECT_FALSE(fs::exists(Home("no")));
    EXPECT_EQ(LogLines(), Lines{Who + "  перешел в директорию /no/such/folder"});
}

TEST_F(FileHooksTest, SizeOfRegularFilesOnly) {
    WriteFile(Home("f.txt"), std::string(1234, 'x'));
    fs::create_directory(Home("dir"));
    WriteFile(Root / "etc" / "users.ini", "secret");
    {
        std::ofstream big(Home("big"));
    }
    // 5 GiB is beyond 32 bits, so the reported size must be a full 64-bit value.
    fs::resize_file(Home("big"), 5368709120ull);   // sparse: no 5 GB written
    struct Case {
        std::string Path;
        int64_t Size;
    };
    // A folder, a missing file, a path escaping home and a path with an embedded NUL all report
    // -1. The NUL case is built with length 8 so that the NUL and the x after it are kept.
    const Case cases[] = {
        {"/f.txt", 1234},
        {"/big", 5368709120ll},
        {"/dir", -1},
        {"/missing", -1},
        {"/../../etc/users.ini", -1},      // lands in home/u/etc, where there is nothing
        {std::string("/f.txt\0x", 8), -1},
    };
    Lines expected;
    for (const auto& c : cases) {
        EXPECT_EQ(Size(c.Path), c.Size) << c.Path;
        // Each request logs one line, failed ones included.
        expected.push_back(Who + " запросил размер файла " + c.Path);
    }
    EXPECT_EQ(LogLines(), expected);
}

TEST_F(FileHooksTest, RetrieveHandsOutARegisteredReadOnlyStream) {
    std::string data;
    // All 256 byte values, so any text-mode conversion would show in the comparison.
    for (int i = 0; i < 256; ++i) data += static_cast<char>(i);
    WriteFile(Home("f.bin"), data);
    auto stream = Retrieve("/f.bin");
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->Size(), 256);
    EXPECT_GE(stream->NativeHandle(), 0);
    EXPECT_EQ(ReadAll(*stream), data);
    // Writing through the stream's descriptor fails, which shows the file was opened read-only.
    EXPECT_EQ(::write(stream->NativeHandle(), "x", 1), -1);   // read-only
    EXPECT_EQ(LogLines(), (Lines{Who + " пытается скачать с сервера файл /f.bin",
                                 Who + " начал скачивание файла /f.bin"}));

    // While it is open the file can be neither deleted nor renamed.
    ClearLog();
    // While the stream is open, delete and rename both fail. The delete failure line names the
    // user but not the handle.
    Ev().OnDeleteFile(S(), "/f.bin");
    Ev().OnRenameFile(S(), "/f.bin", "/g.bin");
    EXPECT_EQ(LogLines(), (Lines{Who + " пытается удалить файл /f.bin", "пользователь u не смог удалить /f.bin",
                                 Who + " пытается переименовать файл /f.bin новое имя: /g.bin",
                                 "ошибка при переименовании файла"}));
    EXPECT_EQ(ReadFile(Home("f.bin")), data);
    EXPECT_FALSE(fs::exists(Home("g.bin")));
    // Once the stream is closed, the same delete succeeds.
    stream.reset();
    Ev().OnDeleteFile(S(), "/f.bin");
    EXPECT_FALSE(fs::exists(Home("f.bin")));
}

TEST_F(FileHooksTest, RetrieveOfNoFileLeavesTheStreamUnset) {
    fs::create_directory(Home("dir"));
    ASSERT_EQ(::mkfifo(Home("fifo").c_str(), 0644), 0);
    WriteFile(Root / "etc" / "users.ini", "secret");
    // The s literals keep the embedded NUL, so the last path is four bytes rather than two.
    for (const std::string& path : {"/missing"s, "/dir"s, "/fifo"s, "/../../etc/users.ini"s, "/a\0b"s}) {
        ClearLog();
        // A folder, a FIFO, an escape from home and a NUL path each give no stream, plus an
        // attempt line followed by a failure line.
        EXPECT_FALSE(Retrieve(path)) << path;
        EXPECT_EQ(LogLines(), (Lines{Who + " пытается скачать с сервера файл " + path,
                                     Who + " не смог скачать файл " + path}));
    }
}

TEST_F(FileHooksTest, StoreHandsOutAnUploadStreamTiedToTheSession) {
    WriteFile(Home("t.txt"), "old");
    auto stream = Store("/t.txt");
    ASSERT_TRUE(stream);
    // The upload stream must be a TStoreStream that points back at this session and targets the
    // disk path under RootFolder.
    auto* upload = dynamic_cast<TStoreStream*>(stream.get());
    ASSERT_NE(upload, nullptr);
    EXPECT_EQ(upload->Session, &S());
    EXPECT_EQ(upload->TargetName(), Disk("t.txt"));
    EXPECT_EQ(LogLines(), (Lines{Who + " пытается закачать на сервер файл /t.txt",
                                 Who + " начал закачку на сервер файла /t.txt"}));
    stream->Write("new", 3);
    // Marking the upload complete lets the reset replace the old content, and the last log line
    // then names the disk path.
    stream->MarkComplete();
    stream.reset();
    EXPECT_EQ(ReadFile(Home("t.txt")), "new");
    EXPECT_EQ(LogLines().back(), "загружен файл " + Disk("t.txt"));
}

TEST_F(FileHooksTest, AppendKeepsTheTargetUntilACompleteAttempt) {
    WriteFile(Home("log.txt"), "one ");
    for (bool complete : {false, true}) {
        auto stream = Store("/log.txt", true);
        ASSERT_TRUE(stream);
        // Seeking to the end makes the write an append.
        stream->Seek(stream->Size());
        stream->Write("two", 3);
        if (complete) stream->MarkComplete();
        stream.reset();
        // An incomplete attempt leaves the target as it was; only the complete attempt adds two.
        EXPECT_EQ(ReadFile(Home("log.txt")), complete ? "one two" : "one ");
    }
    // Neither attempt leaves anything behind in tmp.
    EXPECT_TRUE(TmpEntries().empty());
}

TEST_F(FileHooksTest, StoreThatCannotStartLogsTheFailure) {
    const std::string nul("/a\0b", 4);
    // There are two ways the upload cannot start: first a path with an embedded NUL, then a
    // missing tmp folder.
    for (bool removeTmp : {false, true}) {
        if (removeTmp) fs::remove(Root / "tmp");
        const std::string path = removeTmp ? "/t.txt" : nul;
        ClearLog();
        EXPECT_FALSE(Store(path));
        Lines log = LogLines();
        ASSERT_EQ(log.size(), 3u);
        EXPECT_EQ(log[0], Who + " пытается закачать на сервер файл " + path);
        EXPECT_EQ(log[1], Who + " не смог закачать на сервер файл " + path);
        // rfind at position 0 checks only that the third line starts with the exception prefix and
        // the file-creation error text.
        EXPECT_EQ(log[2].rfind("exception:  Cannot create file", 0), 0u) << log[2];
    }
}

TEST_F(FileHooksTest, DeleteLogsOutcomeWithoutTheHandle) {
    WriteFile(Home("f"), "x");
    fs::create_directory(Home("dir"));
    WriteFile(Root / "etc" / "victim", "x");
    struct Case {
        std::string Path;
        bool Deleted;
    };
    // Only the regular file is deleted. A missing file, a folder, a path escaping home and the
    // home folder itself all fail.
    for (const Case& c : {Case{"/f", true}, Case{"/missing", false}, Case{"/dir", false},
                          Case{"/../../etc/victim", false}, Case{"/", false}}) {
        ClearLog();
        Ev().OnDeleteFile(S(), c.Path);
        // The attempt line carries the handle prefix, while the outcome line names only the user.
        EXPECT_EQ(LogLines(), (Lines{Who + " пытается удалить файл " + c.Path,
                                     std::string("пользователь u ") + (c.Deleted ? "удалил файл " : "не смог удалить ") +
                                         c.Path}));
    }
    EXPECT_FALSE(fs::exists(Home("f")));
    EXPECT_TRUE(fs::is_directory(Home("dir")));
    EXPECT_TRUE(fs::exists(Root / "etc" / "victim"));
    EXPECT_TRUE(fs::is_directory(Home()));
}

TEST_F(FileHooksTest, RenameNeverReplacesAndLogsTheOutcome) {
    WriteFile(Home("a"), "A");
    WriteFile(Home("b"), "B");
    fs::create_directory(Home("dir"));
    struct Case {
        std::string From, To;
        bool Renamed;
    };
    // The cases run in order and build on each other: a becomes c, c moves into dir, and dir
    // becomes dir2, so dir2/c ends up holding A.
    const Case cases[] = {
        {"/a", "/b", false},            // the new name exists
        {"/a", "/c", true},
        {"/c", "/dir/c", true},         // into another folder
        {"/dir", "/dir2", true},        // folders move too
        {"/b", "/missing/b", false},
        {"/", "/x", false},             // the home folder stays
        {"/nothing", "/y", false},
        {"", "/z", false},              // RNTO without RNFR
    };
    for (const auto& c : cases) {
        ClearLog();
        Ev().OnRenameFile(S(), c.From, c.To);
        EXPECT_EQ(LogLines(), (Lines{Who + " пытается переименовать файл " + c.From + " новое имя: " + c.To,
                                     c.Renamed ? "файл успешно переименован" : "ошибка при переименовании файла"}))
            << c.From << " -> " << c.To;
    }
    // b kept its content, so the refused rename onto it replaced nothing.
    EXPECT_EQ(ReadFile(Home("b")), "B");
    EXPECT_EQ(ReadFile(Home("dir2/c")), "A");
    EXPECT_TRUE(fs::is_directory(Home()));
}

TEST_F(FileHooksTest, MakeDirectoryCreatesParentsAndRaisesOnFailure) {
    std::string abc = "/a/b/c";
    // The missing parents a and b are created along with c. A second call on the existing folder
    // still counts as success.
    Ev().OnMakeDirectory(S(), abc);
    EXPECT_TRUE(fs::is_directory(Home("a/b/c")));
    Ev().OnMakeDirectory(S(), abc);   // an existing folder is success
    EXPECT_EQ(LogLines(), (Lines{Who + " создал директорию /a/b/c", Who + " создал директорию /a/b/c"}));

    WriteFile(Home("file"), "x");
    // An existing file, a folder under a file and a name with an embedded NUL must each fail.
    for (std::string bad : {std::string("/file"), std::string("/file/sub"), std::string("/x\0y", 4)}) {
        ClearLog();
        try {
            Ev().OnMakeDirectory(S(), bad);
            // Reaching this line means the hook returned instead of raising TFTPError.
            ADD_FAILURE() << bad;
        } catch (const ftp::TFTPError& e) {
            EXPECT_EQ(e.Message, "Unable to create directory");
        }
        // The failure line has its own word order, with the handle at the end.
        EXPECT_EQ(LogLines(), Lines{"ошибка при создании директории " + bad + " пользователем u handle:" + H});
    }
    EXPECT_TRUE(fs::is_regular_file(Home("file")));
}

TEST_F(FileHooksTest, RemoveDirectoryOnlyEmptiesAndNeverTheHome) {
    fs::create_directories(Home("empty"));
    fs::create_directories(Home("full"));
    WriteFile(Home("full/f"), "x");
    struct Case {
        std::string Path;
        bool Removed;
    };
    // Only the empty folder is removed; the folder with a file, the missing one and the home
    // folder stay.
    for (const Case& c : {Case{"/empty", true}, Case{"/full", false}, Case{"/missing", false}, Case{"/", false}}) {
        ClearLog();
        std::string dir = c.Path;
        Ev().OnRemoveDirectory(S(), dir);
        EXPECT_EQ(LogLines(), (Lines{Who + " пытается удалить директорию " + c.Path,
                                     Who + (c.Removed ? " удалил директорию " : " не смог директорию ") + c.Path}));
    }
    EXPECT_FALSE(fs::exists(Home("empty")));
    EXPECT_TRUE(fs::exists(Home("full/f")));
    fs::remove(Home("full/f"));
    fs::remove(Home("full"));
    std::string root = "/";
    // Even when emptied, the home folder is not removed.
    Ev().OnRemoveDirectory(S(), root);   // even an empty home folder stays
    EXPECT_TRUE(fs::is_directory(Home()));
}

TEST_F(FileHooksTest, FileExistCheckSeesFilesOnlyAndLogsNothing) {
    WriteFile(Home("f"), "x");
    fs::create_directory(Home("dir"));
    struct Case {
        std::string Path;
        bool Exists;
    };
    for (const Case& c : {Case{"/f", true}, Case{"/dir", false}, Case{"/missing", false}}) {
        // The flag starts opposite to the expected answer, so the check fails unless the hook
        // writes it.
        bool exists = !c.Exists;
        Ev().OnFileExistCheck(S(), c.Path, exists);
        EXPECT_EQ(exists, c.Exists) << c.Path;
    }
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(FileHooksTest, HomeDirIsConfinedToo) {
    WriteFile(Root / "etc" / "users.ini", "secret");
    WriteFile(Root / "home" / "top.txt", "top");
    struct Case {
        std::string HomeDir, Path;
        bool Found;
    };
    // A home dir of ../etc is refused. An empty home dir maps to home/ itself, where top.txt is
    // served, but climbing from there into etc is refused.
    for (const Case& c : {Case{"../etc", "/users.ini", false}, Case{"", "/top.txt", true},
                          Case{"", "/../etc/users.ini", false}}) {
        S().HomeDir = c.HomeDir;
        EXPECT_EQ(static_cast<bool>(Retrieve(c.Path)), c.Found) << c.HomeDir << " " << c.Path;
    }
}

TEST_F(FileHooksTest, LogOnlyHooksWriteTheirLineAndChangeNothing) {
    std::string path = "/p";
    std::string group = "g";
    bool auth = false;
    std::vector<std::string> lines{"keep"};
    ftp::TFTPListOutput listing;
    // Each of these hooks only writes its own fixed line, and the outputs passed in must come back
    // untouched.
    Ev().OnCombineFiles(S(), "/t", {"/a", "/b"});
    Ev().OnCustomListDirectory(S(), "/", lines, "LIST", "");
    Ev().OnCustomPathProcess(S(), path);
    Ev().OnMLST(S(), "/", listing);
    Ev().OnSiteCHGRP(S(), group, "/f", auth);
    Ev().OnStat(S(), lines);
    EXPECT_EQ(LogLines(), (Lines{"OnCombineFiles - не реализовано", "CustomListDirectory - не реализовано",
                                 "CustomPathProcess - не реализовано", "SMLST - не реализовано",
                                 "SSiteCHGRP - не реализовано", "Stat - не реализовано"}));
    EXPECT_EQ(path, "/p");
    EXPECT_EQ(group, "g");
    EXPECT_FALSE(auth);
    EXPECT_EQ(lines, std::vector<std::string>{"keep"});
    EXPECT_EQ(listing.Count(), 0u);
}

}  // namespace
}  // namespace tessor::service
