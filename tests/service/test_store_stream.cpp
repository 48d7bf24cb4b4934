// The upload stream: temporary names, writing into tmp/, resume and append,
// and the commit with its log lines for every outcome.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <regex>
#include <set>
#include <thread>

#include "ftp/command.h"
#include "ftp/reply_texts.h"
#include "home_tree.h"
#include "service/open_downloads.h"
#include "service/store_stream.h"
#include "service/upload_names.h"

namespace tessor::service {
namespace {

using testing::HomeTree;
using testing::TestSession;
namespace fs = std::filesystem;

// Draws 200 names in a row. Each must be 8 to 40 decimal digits and differ from the name just
// before it, so only back-to-back repeats are caught here.
TEST(UploadNames, AreEightNumbersJoinedAndDiffer) {
    const std::regex digits("[0-9]{8,40}");
    std::string previous;
    for (int i = 0; i < 200; ++i) {
        std::string name = NextUploadName();
        EXPECT_TRUE(std::regex_match(name, digits)) << name;
        EXPECT_NE(name, previous);
        previous = name;
    }
}

// Six threads each draw 2000 names into their own vector, so no vector needs a lock and only
// NextUploadName is shared between threads. Joining every thread before reading makes all the
// vectors' contents visible to the test thread.
TEST(UploadNames, StayWellFormedUnderConcurrentDraws) {
    const std::regex digits("[0-9]{8,40}");
    std::vector<std::vector<std::string>> drawn(6);
    std::vector<std::thread> threads;
    for (auto& names : drawn)
        threads.emplace_back([&names] {
            for (int i = 0; i < 2000; ++i) names.push_back(NextUploadName());
        });
    for (auto& t : threads) t.join();
    std::set<std::string> all;
    for (const auto& names : drawn)
        for (const auto& name : names) {
            EXPECT_TRUE(std::regex_match(name, digits)) << name;
            all.insert(name);
        }
    // The set reaches 12000 entries only if every drawn name is distinct across all threads.
    EXPECT_EQ(all.size(), 6u * 2000u);   // 128 random bits each: a repeat means shared state broke
}

// HomeTree provides RootFolder, Disk, Home, WriteFile, ReadFile, TmpEntries and LogLines. One
// Downloads registry is shared by every stream and commit here, so a test can hold a target open
// as a download while a commit runs.
class StoreStreamTest : public HomeTree {
protected:
    std::shared_ptr<TOpenDownloads> Downloads = TOpenDownloads::Create();
    ftp::TFTPServer Server;

    // With append true the stream starts from a copy of the target, as
    // AppendStartsFromACopyOfTheTarget checks below.
    std::unique_ptr<TStoreStream> Open(const std::string& target, bool append = false) {
        return std::make_unique<TStoreStream>(RootFolder, Disk(target), append, Downloads);
    }
    static void Write(TStoreStream& s, const std::string& bytes) { s.Write(bytes.data(), bytes.size()); }
    // A temporary file in tmp/ holding bytes, as an upload leaves it before the commit.
    std::string TempWith(const std::string& bytes) {
        // Names the file the way the stream names its own temporary files, so TmpEntries sees it
        // and the commit is expected to remove it.
        std::string name = RootFolder + "../tmp/" + NextUploadName();
        WriteFile(name, bytes);
        return name;
    }
    // Runs the commit without a stream. The probe lambda returns connected, so each test decides
    // whether the client still counts as present.
    void Commit(const std::string& temp, const std::string& target, bool complete, bool connected) {
        CommitUpload(temp, Disk(target), complete, [connected] { return connected; }, *Downloads);
    }
};

// Before any commit only the temporary file changes. It starts empty, and after 9 bytes are
// written both Size and Position are 9, while the target still holds "old".
TEST_F(StoreStreamTest, WritesATemporaryFileAndLeavesTheTargetAlone) {
    WriteFile(Home("t.bin"), "old");
    auto s = Open("t.bin");
    // rfind starting at position 0 can only match at the very start, so a result of 0 means
    // TempName begins with the tmp/ prefix.
    EXPECT_EQ(s->TempName().rfind(RootFolder + "../tmp/", 0), 0u) << s->TempName();
    EXPECT_EQ(s->TargetName(), Disk("t.bin"));
    EXPECT_EQ(ReadFile(s->TempName()), "");
    Write(*s, "new bytes");
    EXPECT_EQ(ReadFile(s->TempName()), "new bytes");
    EXPECT_EQ(ReadFile(Home("t.bin")), "old");
    EXPECT_GE(s->NativeHandle(), 0);
    EXPECT_EQ(s->Size(), 9);
    EXPECT_EQ(s->Position(), 9);
}

// Releasing the stream is the commit; its outcome depends on the attempt and
// on the session's control connection.
struct ReleaseCase {
    const char* Name;
    bool Complete;
    // When set, the session's control connection is closed before the stream is released.
    bool Disconnect;
    // When set, the session is attached to the stream. The "no session" case shows that without
    // it, even a complete upload is not committed.
    bool WithSession;
    // The expected outcome: true if the target should end up holding "new".
    bool Replaced;
};

// Each case rewrites the target and clears the log, then destroys the stream. Only a complete
// attempt with an attached, still-connected session replaces the target. Every case must leave
// tmp/ empty and log exactly one line.
TEST_F(StoreStreamTest, ReleaseCommitsOnlyACompleteAttemptOfAConnectedClient) {
    const ReleaseCase cases[] = {
        {"complete, connected", true, false, true, true},
        {"not complete", false, false, true, false},
        {"complete, client gone", true, true, true, false},
        {"complete, no session", true, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteFile(Home("t.bin"), "old");
        ClearLog();
        TestSession session(Server, "u", "u");
        auto s = Open("t.bin");
        Write(*s, "new");
        if (c.WithSession) s->Session = session.Session.get();
        if (c.Complete) s->MarkComplete();
        if (c.Disconnect) session.Session->Connection().Close();
        // Destroying the stream runs the commit, so the checks below see its result. session is
        // declared earlier, so it is still alive at this point.
        s.reset();
        EXPECT_EQ(ReadFile(Home("t.bin")), c.Replaced ? "new" : "old");
        EXPECT_TRUE(TmpEntries().empty());
        // One log text is expected for a replaced target and another for each of the three
        // discarded attempts.
        const std::string line = c.Replaced ? "загружен файл " : "обрыв при передаче файла ";
        EXPECT_EQ(LogLines(), std::vector<std::string>{line + Disk("t.bin")});
    }
}

// A zero-byte complete upload still replaces the target. The target exists afterwards with size 0;
// it is neither removed nor left with "old content".
TEST_F(StoreStreamTest, EmptyCompleteUploadEmptiesTheTarget) {
    WriteFile(Home("t.bin"), "old content");
    std::string temp = TempWith("");
    Commit(temp, "t.bin", true, true);
    EXPECT_TRUE(fs::exists(Home("t.bin")));
    EXPECT_EQ(fs::file_size(Home("t.bin")), 0u);
}

TEST_F(StoreStreamTest, CommitCreatesAMissingTarget) {
    Commit(TempWith("data"), "new.bin", true, true);
    EXPECT_EQ(ReadFile(Home("new.bin")), "data");
    EXPECT_EQ(LogLines(), std::vector<std::string>{"загружен файл " + Disk("new.bin")});
    EXPECT_TRUE(TmpEntries().empty());
}

// The commit does not create the missing folder, so the rename fails. The temporary file is still
// removed, and the log names both the temporary path and the target path.
TEST_F(StoreStreamTest, MissingTargetFolderLogsTheRenameFailureAndLeavesNothing) {
    std::string temp = TempWith("data");
    Commit(temp, "missing/file.txt", true, true);
    EXPECT_FALSE(fs::exists(Home("missing")));
    EXPECT_TRUE(TmpEntries().empty());
    EXPECT_EQ(LogLines(), std::vector<std::string>{"не удалось переименовать временный файл " + temp +
                                                   " в оригинальный " + Disk("missing/file.txt")});
}

// While the target is registered as an open download, removing the old file fails and then the
// rename fails, and both are logged in that order. The temporary file is still removed.
TEST_F(StoreStreamTest, TargetBeingDownloadedStaysAndBothFailuresAreLogged) {
    WriteFile(Home("t.bin"), "old");
    auto download = Downloads->OpenDownload(Disk("t.bin"));
    ASSERT_TRUE(download);
    std::string temp = TempWith("new");
    Commit(temp, "t.bin", true, true);
    EXPECT_EQ(ReadFile(Home("t.bin")), "old");
    EXPECT_TRUE(TmpEntries().empty());
    EXPECT_EQ(LogLines(), (std::vector<std::string>{
                              "не удалось удалить старый файл " + Disk("t.bin"),
                              "не удалось переименовать временный файл " + temp + " в оригинальный " +
                                  Disk("t.bin")}));
    char buffer[8] = {};
    // A result of 3 bytes against an 8-byte buffer means the open download still reads the whole
    // old content.
    EXPECT_EQ(download->Read(buffer, sizeof buffer), 3u);
    EXPECT_EQ(std::string(buffer, 3), "old");

    // Once the download is over the same commit goes through.
    download.reset();
    Commit(TempWith("new"), "t.bin", true, true);
    EXPECT_EQ(ReadFile(Home("t.bin")), "new");
}

// A non-empty folder sits at the target's path. Removing it as the old file fails, the rename
// fails too, and the folder's content is untouched.
TEST_F(StoreStreamTest, FolderInTheTargetsPlaceIsNotReplaced) {
    fs::create_directory(Home("d"));
    WriteFile(Home("d/inner"), "x");
    std::string temp = TempWith("new");
    Commit(temp, "d", true, true);
    EXPECT_EQ(ReadFile(Home("d/inner")), "x");
    EXPECT_TRUE(TmpEntries().empty());
    EXPECT_EQ(LogLines(), (std::vector<std::string>{
                              "не удалось удалить старый файл " + Disk("d"),
                              "не удалось переименовать временный файл " + temp + " в оригинальный " +
                                  Disk("d")}));
}

// The probe throws. The commit then logs the same line as for a vanished client, followed by the
// exception text. The target keeps "old" and the temporary file is removed.
TEST_F(StoreStreamTest, FailingConnectionCheckDiscardsAndLogsTheError) {
    WriteFile(Home("t.bin"), "old");
    std::string temp = TempWith("new");
    CommitUpload(temp, Disk("t.bin"), true, []() -> bool { throw std::runtime_error("probe failed"); },
                 *Downloads);
    EXPECT_EQ(ReadFile(Home("t.bin")), "old");
    EXPECT_TRUE(TmpEntries().empty());
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"обрыв при передаче файла " + Disk("t.bin"),
                                                    "exception:  probe failed"}));
}

// Without tmp/ the constructor throws TFileError. No target is created and nothing is logged,
// because there is no stream whose release would commit.
TEST_F(StoreStreamTest, MissingTmpFolderFailsTheConstruction) {
    fs::remove(Root / "tmp");
    EXPECT_THROW(Open("t.bin"), TFileError);
    EXPECT_FALSE(fs::exists(Home("t.bin")));
    EXPECT_TRUE(LogLines().empty());   // no commit was attempted
}

// The first Seek(4) copies the target's first 4 bytes into the temporary file. Writing then
// continues at 4: "0123" plus "ABC".
TEST_F(StoreStreamTest, ResumeCopiesTheTargetsFirstBytes) {
    WriteFile(Home("t.bin"), "0123456789");
    auto s = Open("t.bin");
    s->Seek(4);
    EXPECT_EQ(ReadFile(s->TempName()), "0123");
    EXPECT_EQ(s->Position(), 4);
    Write(*s, "ABC");
    EXPECT_EQ(ReadFile(s->TempName()), "0123ABC");
}

// Reserving 100 bytes first does not stop the prefix copy at Seek(4). Position is 6 after "XY",
// and the final SetSize(6) trims the reservation, leaving "0123XY".
TEST_F(StoreStreamTest, ResumeAfterAReservedSizeStillCopies) {
    WriteFile(Home("t.bin"), "0123456789");
    auto s = Open("t.bin");
    s->SetSize(100);   // ALLO comes first
    s->Seek(4);
    Write(*s, "XY");
    s->SetSize(s->Position());   // the end of the data cuts the reservation
    EXPECT_EQ(ReadFile(s->TempName()), "0123XY");
}

// Seeking to 11 on a 10-byte target, or to 1 on a missing target, throws kRestartBeyondTarget.
// Afterwards the existing target is unchanged and no file is created for the missing one.
TEST_F(StoreStreamTest, ResumeBeyondTheTargetIsRefused) {
    WriteFile(Home("t.bin"), "0123456789");
    struct Case {
        const char* Target;
        int64_t Position;
    };
    for (const Case c : {Case{"t.bin", 11}, Case{"missing.bin", 1}}) {
        auto s = Open(c.Target);
        try {
            s->Seek(c.Position);
            // Reached only when Seek did not throw.
            ADD_FAILURE() << c.Target << " " << c.Position;
        } catch (const ftp::TFTPError& e) {
            EXPECT_EQ(e.Message, ftp::texts::kRestartBeyondTarget);
        }
    }
    EXPECT_EQ(ReadFile(Home("t.bin")), "0123456789");
    EXPECT_FALSE(fs::exists(Home("missing.bin")));
}

// Seek(0) copies nothing. After "ab" is written, Seek(1) copies nothing either, so the temporary
// file keeps "ab" instead of taking bytes from the target.
TEST_F(StoreStreamTest, PositionZeroAndLaterSeeksCopyNothing) {
    WriteFile(Home("t.bin"), "0123456789");
    auto s = Open("t.bin");
    s->Seek(0);
    Write(*s, "ab");
    s->Seek(1);
    EXPECT_EQ(ReadFile(s->TempName()), "ab");
}

// Append opens with a copy of "hello", so Size and Position both start at 5. Seeking to Size
// copies nothing extra, and the write lands after the copy.
TEST_F(StoreStreamTest, AppendStartsFromACopyOfTheTarget) {
    WriteFile(Home("t.bin"), "hello");
    auto s = Open("t.bin", true);
    EXPECT_EQ(s->Size(), 5);
    EXPECT_EQ(s->Position(), 5);
    s->Seek(s->Size());   // the engine positions an append at the end
    Write(*s, " world");
    EXPECT_EQ(ReadFile(s->TempName()), "hello world");
    EXPECT_EQ(ReadFile(Home("t.bin")), "hello");   // untouched until the commit
}

// Appending to a target that does not exist starts from an empty temporary file, size 0.
TEST_F(StoreStreamTest, AppendOntoAMissingTargetStartsEmpty) {
    auto s = Open("new.bin", true);
    EXPECT_EQ(s->Size(), 0);
    Write(*s, "first");
    EXPECT_EQ(ReadFile(s->TempName()), "first");
}

// The constructor fails on a folder target and leaves nothing in tmp/.
TEST_F(StoreStreamTest, AppendOntoAFolderFailsAndLeavesNoTemporaryFile) {
    fs::create_directory(Home("d"));
    EXPECT_THROW(Open("d", true), TFileError);
    EXPECT_TRUE(TmpEntries().empty());
}

// Just over 3 MiB of bytes from a seeded generator, so the data is the same on every run. Copying
// all but the last 5 bytes must match them exactly.
TEST_F(StoreStreamTest, PrefixCopyIsByteExactForLargeFiles) {
    std::string data(3 * 1024 * 1024 + 17, '\0');
    std::mt19937 random(7);
    for (char& c : data) c = static_cast<char>(random());
    WriteFile(Home("big"), data);
    WriteFile(Home("copy"), "");
    int from = ::open(Home("big").c_str(), O_RDONLY);
    int to = ::open(Home("copy").c_str(), O_RDWR);
    ASSERT_GE(from, 0);
    ASSERT_GE(to, 0);
    CopyFilePrefix(from, to, static_cast<int64_t>(data.size()) - 5);
    // Asking for one byte more than the source holds throws TFileError.
    EXPECT_THROW(CopyFilePrefix(from, to, static_cast<int64_t>(data.size()) + 1), TFileError);
    ::close(from);
    ::close(to);
    std::string copied = ReadFile(Home("copy"));
    // Only the copied prefix is compared, so whatever the failing call may have left past it does
    // not matter.
    EXPECT_EQ(copied.substr(0, data.size() - 5), data.substr(0, data.size() - 5));
}

}  // namespace
}  // namespace tessor::service
