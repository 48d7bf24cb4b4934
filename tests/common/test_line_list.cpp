/*
 * Tests the line-list helpers. SplitLines treats CR LF, a lone LF and a lone CR each as one
 * terminator, and keeps empty lines, blanks and raw bytes. JoinLines ends every line with CR LF,
 * and SaveLineList and LoadLineList round-trip through files. File failures throw runtime_error
 * naming the path. The account helpers write users.ini, folders.ini and pas.ini and fail naming
 * the missing file. Each file test works in its own temporary folder, removed afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/account_files.h"
#include "common/line_list.h"

namespace tessor {
namespace {

// One table row: the expected lines for a text, and a name that also becomes the test's suffix.
struct SplitCase {
    const char* name;
    std::string text;
    TLineList lines;
};

// gtest prints a failing parameter through PrintTo, so a failing row is shown by its name instead
// of as raw bytes.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class SplitLinesTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitLinesTest, SplitsAtEveryTerminatorKind) {
    EXPECT_EQ(SplitLines(GetParam().text), GetParam().lines);
}

// The last lambda turns each row's name into the test name, so names must be unique and valid
// identifiers. Only CR followed by LF pairs into one terminator: LF then CR, or CR CR LF, gives an
// empty line between.
INSTANTIATE_TEST_SUITE_P(
    Table, SplitLinesTest,
    ::testing::Values(
        SplitCase{"Empty", "", {}},
        SplitCase{"CrLf", "a\r\nb\r\n", {"a", "b"}},
        SplitCase{"LoneLf", "a\nb\n", {"a", "b"}},
        SplitCase{"LoneCr", "a\rb\r", {"a", "b"}},
        SplitCase{"Mixed", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        SplitCase{"LastLineWithoutTerminator", "x\r\ny", {"x", "y"}},
        SplitCase{"OnlyTerminator", "\r\n", {""}},
        SplitCase{"EmptyLinesKept", "\r\n\r\nz\r\n", {"", "", "z"}},
        SplitCase{"LfCrIsTwoTerminators", "a\n\rb", {"a", "", "b"}},
        SplitCase{"CrCrLf", "a\r\r\nb", {"a", "", "b"}},
        SplitCase{"BlanksKept", "  a b  \r\n", {"  a b  "}},
        SplitCase{"HighBytesUnchanged", "\xcf\xf0\xe8\r\n\xd0\x9f\xd1\x80\r\n",
                  {"\xcf\xf0\xe8", "\xd0\x9f\xd1\x80"}},
        SplitCase{"NulByteInside", std::string("a\0b\r\n", 5), {std::string("a\0b", 3)}}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty list joins to nothing, but one empty line still gives CR LF, so splitting what
// JoinLines wrote returns the same list.
TEST(JoinLines, EveryLineEndsWithCrLf) {
    EXPECT_EQ(JoinLines({}), "");
    EXPECT_EQ(JoinLines({""}), "\r\n");
    EXPECT_EQ(JoinLines({"anna", "", "ivan"}), "anna\r\n\r\nivan\r\n");
}

class LineListFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder name holds the random seed and the test name, so tests of one run never share
        // a folder.
        dir_ = std::filesystem::temp_directory_path() /
               ("tessor-lines-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    std::string ReadAll(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        // The file is opened in binary mode, so CR bytes come back exactly as written.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void WriteAll(const std::string& name, const std::string& text) const {
        std::ofstream(Path(name), std::ios::binary) << text;
    }
    std::filesystem::path dir_;
};

TEST_F(LineListFileTest, SaveThenLoadGivesTheSameLines) {
    const TLineList lines = {"anna", "", "\xe8\xe2\xe0\xed", "with space "};
    SaveLineList(Path("l.ini"), lines);
    // CR LF follows every line including the last, and bytes above 0x7F are written unchanged.
    EXPECT_EQ(ReadAll("l.ini"), "anna\r\n\r\n\xe8\xe2\xe0\xed\r\nwith space \r\n");
    EXPECT_EQ(LoadLineList(Path("l.ini")), lines);
}

TEST_F(LineListFileTest, SaveReplacesTheWholeFile) {
    WriteAll("m.txt", "old line one\r\nold line two\r\n");
    SaveLineList(Path("m.txt"), {"new"});
    EXPECT_EQ(ReadAll("m.txt"), "new\r\n");
    // Saving an empty list truncates the file to zero bytes rather than leaving the old text.
    SaveLineList(Path("m.txt"), {});
    EXPECT_EQ(ReadAll("m.txt"), "");
}

TEST_F(LineListFileTest, EmptyFileIsAnEmptyList) {
    WriteAll("e.ini", "");
    EXPECT_TRUE(LoadLineList(Path("e.ini")).empty());
}

TEST_F(LineListFileTest, LoadOfMissingFileOrFolderThrowsNamingThePath) {
    // Both a missing file and a path that is a folder must throw, with the path in the message.
    for (const std::string& path : {Path("missing.ini"), dir_.string()}) {
        try {
            LoadLineList(path);
            ADD_FAILURE() << "no exception for " << path;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
    }
}

TEST_F(LineListFileTest, SaveIntoMissingFolderThrows) {
    EXPECT_THROW(SaveLineList(Path("no/such/folder.ini"), {"x"}), std::runtime_error);
}

TEST_F(LineListFileTest, AccountFilesRoundTripAndFailNamingTheFile) {
    // The three lists are users, folders and passwords, and they go to users.ini, folders.ini and
    // pas.ini in that order.
    const TAccountLists lists{{"anna", "ivan"}, {"anna", "ivan/sub"}, {"NO_PASSWORD", "ABC"}};
    SaveAccountLists(dir_.string(), lists);
    EXPECT_EQ(ReadAll("users.ini"), "anna\r\nivan\r\n");
    EXPECT_EQ(ReadAll("folders.ini"), "anna\r\nivan/sub\r\n");
    EXPECT_EQ(ReadAll("pas.ini"), "NO_PASSWORD\r\nABC\r\n");

    // The folder is given with a trailing "/" here and without one when saving, so both forms must
    // work.
    const TAccountLists back = LoadAccountLists(dir_.string() + "/");
    EXPECT_EQ(back.Users, lists.Users);
    EXPECT_EQ(back.Folders, lists.Folders);
    EXPECT_EQ(back.Passwords, lists.Passwords);

    // With one file removed the whole load fails, and the message must name that file.
    std::filesystem::remove(Path("folders.ini"));
    try {
        LoadAccountLists(dir_.string());
        ADD_FAILURE() << "no exception with folders.ini missing";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("folders.ini"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace tessor
