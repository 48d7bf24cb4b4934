/*
 * Exercises the event log through its public calls on a temporary installed tree. Each line is a
 * local date-time, three blanks, the message and CR LF. Message bytes pass through unchanged
 * except for line breaks. A deleted log file is created again, and an unwritable target loses the
 * line without throwing. Concurrent writers never tear lines, and the exception helpers report the
 * message of the error being handled.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <regex>
#include <set>
#include <stdexcept>
#include <thread>

#include "service/event_log.h"
#include "service/home_tree.h"

namespace tessor::service {
namespace {

namespace fs = std::filesystem;

// Reads the whole log file raw, with the date-time prefixes and CR LF kept.
class EventLogTest : public testing::HomeTree {
protected:
    std::string LogText() const { return ReadFile(Root / "etc" / "log.txt"); }
};

// The seconds since the epoch of a "dd.mm.yyyy hh:mm:ss" local time text.
std::time_t ParseLocal(const std::string& text) {
    std::tm t{};
    // A tm_isdst of -1 lets mktime decide daylight saving, so the parsed local time matches the
    // clock in any season.
    t.tm_isdst = -1;
    if (std::sscanf(text.c_str(), "%2d.%2d.%4d %2d:%2d:%2d", &t.tm_mday, &t.tm_mon, &t.tm_year, &t.tm_hour,
                    &t.tm_min, &t.tm_sec) != 6)
        return -1;
    // struct tm counts months from 0 and years from 1900, so a text month of 12 becomes 11 and the
    // four-digit year loses 1900.
    t.tm_mon -= 1;
    t.tm_year -= 1900;
    return std::mktime(&t);
}

TEST_F(EventLogTest, LineIsLocalDateTimeThreeBlanksMessageCrLf) {
    // The stamp has whole-second resolution, so it must fall between these two readings taken
    // around the write.
    const std::time_t before = std::time(nullptr);
    WriteLog("служба запущена");
    const std::time_t after = std::time(nullptr);

    const std::string text = LogText();
    std::smatch m;
    // regex_match over the whole file proves that exactly one line was written.
    ASSERT_TRUE(std::regex_match(text, m, std::regex(R"((\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d)   (.*)\r\n)")))
        << text;
    EXPECT_EQ(m[2].str(), "служба запущена");
    const std::time_t stamped = ParseLocal(m[1].str());
    EXPECT_GE(stamped, before);
    EXPECT_LE(stamped, after);
}

TEST_F(EventLogTest, LinesAreAppendedAndBytesWrittenUnchanged) {
    // Raw bytes that are not valid UTF-8 sit beside ordinary text, and the log must keep them byte
    // for byte.
    const std::string bytes = "пользователь \xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd \xff\x01 /путь";
    WriteLog("first");
    WriteLog(bytes);
    // An empty message still yields a line; LogLines strips the prefix and leaves an empty string.
    WriteLog("");
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"first", bytes, ""}));
}

TEST_F(EventLogTest, LineBreaksInsideAMessageNeverSplitTheLine) {
    WriteLog("вошел пользователь x\r01.01.2000 00:00:00   forged\nend");
    // Each CR and each LF becomes '?', so the forged date-time stays inside the one line, and CR
    // LF gives two marks.
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"вошел пользователь x?01.01.2000 00:00:00   forged?end"}));
    EXPECT_EQ(OneLine("a\r\nb"), "a??b");
}

TEST_F(EventLogTest, DeletedFileIsCreatedAgainWithOnlyTheNextLine) {
    WriteLog("one");
    ClearLog();
    WriteLog("two");
    EXPECT_EQ(LogLines(), std::vector<std::string>{"two"});
}

TEST_F(EventLogTest, MissingEtcFolderLosesTheLineSilently) {
    fs::remove_all(Root / "etc");
    EXPECT_NO_THROW(WriteLog("lost"));
    // The write neither throws nor creates the missing folder.
    EXPECT_FALSE(fs::exists(Root / "etc"));
}

TEST_F(EventLogTest, UnwritableTargetLosesTheLineSilently) {
    fs::create_directories(Root / "etc" / "log.txt");   // a folder where the file should be
    EXPECT_NO_THROW(WriteLog("lost"));
    EXPECT_TRUE(fs::is_directory(Root / "etc" / "log.txt"));
}

TEST_F(EventLogTest, ConcurrentWritersGiveWholeLines) {
    constexpr int kLines = 400;
    const std::string a(300, 'a'), b(300, 'b');
    // Two threads each write 400 lines of 300 characters at the same time.
    std::thread first([&] { for (int i = 0; i < kLines; ++i) WriteLog(a); });
    std::thread second([&] { for (int i = 0; i < kLines; ++i) WriteLog(b); });
    first.join();
    second.join();

    const std::string text = LogText();
    const std::regex line(R"(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d   (a{300}|b{300})\r\n)");
    int as = 0, bs = 0;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find("\r\n", start);
        ASSERT_NE(end, std::string::npos);
        const std::string one = text.substr(start, end + 2 - start);
        ASSERT_TRUE(std::regex_match(one, line)) << "torn line: " << one.substr(0, 80);
        (one[22] == 'a' ? as : bs) += 1;
        start = end + 2;
    }
    // Both counts at 400 show that no line was lost or merged.
    EXPECT_EQ(as, kLines);
    EXPECT_EQ(bs, kLines);
}

TEST_F(EventLogTest, ExceptionTextIsTheMessageOfTheErrorBeingHandled) {
    // Outside a catch block there is no error being handled, so the text is empty.
    EXPECT_EQ(ExceptionText(), "");
    try {
        throw std::runtime_error("Cannot open file \"x\"");
    } catch (...) {
        EXPECT_EQ(ExceptionText(), "Cannot open file \"x\"");
        WriteExceptionLog();
    }
    try {
        throw 42;   // an error without a message
    } catch (...) {
        // A thrown int carries no message, which gives empty text and a log line with nothing
        // after the prefix.
        EXPECT_EQ(ExceptionText(), "");
        WriteExceptionLog();
    }
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"exception:  Cannot open file \"x\"", "exception:  "}));
}

}  // namespace
}  // namespace tessor::service
