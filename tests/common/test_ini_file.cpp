/*
 * Tests TIniFile. Section and key names match whatever their case, and values are trimmed of
 * blanks. Missing sections or keys give the caller's default, and malformed integers read as 0.
 * Lines that are not keys under a valid section header are skipped, and a missing file loads as an
 * empty one.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/ini_file.h"

namespace tessor {
namespace {

TEST(IniFile, ReadsSectionsAndKeysWhateverTheirCase) {
    // CR LF and LF endings are mixed, and keys and values carry blanks, so trimming and both
    // terminators are checked in one parse.
    const TIniFile ini = TIniFile::Parse("[MAIN]\r\nmin=2000\r\nMax = 3000 \r\nip=  10.1.2.3  \r\n[Other]\nmin=7\n");
    EXPECT_EQ(ini.ReadInteger("MAIN", "min", -1), 2000);
    EXPECT_EQ(ini.ReadInteger("main", "MAX", -1), 3000);
    EXPECT_EQ(ini.ReadString("Main", "IP", "x"), "10.1.2.3");
    EXPECT_EQ(ini.ReadInteger("other", "min", -1), 7);
    EXPECT_TRUE(ini.HasKey("MAIN", "ip"));
    EXPECT_FALSE(ini.HasKey("MAIN", "port"));
    EXPECT_FALSE(ini.HasKey("NONE", "min"));
}

TEST(IniFile, MissingKeysAndSectionsGiveTheDefault) {
    const TIniFile ini = TIniFile::Parse("[MAIN]\nmin=1\n");
    EXPECT_EQ(ini.ReadInteger("MAIN", "max", 0), 0);
    EXPECT_EQ(ini.ReadInteger("MAIN", "port", 21), 21);
    EXPECT_EQ(ini.ReadString("MAIN", "ip", "127.0.0.1"), "127.0.0.1");
    EXPECT_EQ(ini.ReadInteger("OTHER", "min", 5), 5);
}

TEST(IniFile, IntegerValues) {
    struct Case {
        const char* value;
        int expected;
    };
    // Only a whole decimal number with an optional sign that fits in an int is read. Hex, inner
    // blanks, trailing letters, a double sign or an overflowing number give 0.
    const Case cases[] = {
        {"0", 0},           {"65535", 65535},   {"-12", -12},   {"+12", 12},
        {" 42 ", 42},       {"", 0},            {"abc", 0},     {"12abc", 0},
        {"1 2", 0},         {"0x10", 0},        {"+-3", 0},     {"99999999999999999999", 0},
        {"2147483647", 2147483647},
    };
    for (const Case& c : cases) {
        // The default 77 tells a present but unreadable value, which reads as 0, from an absent
        // key, which would read as 77.
        const TIniFile ini = TIniFile::Parse(std::string("[MAIN]\nmin=") + c.value + "\n");
        EXPECT_EQ(ini.ReadInteger("MAIN", "min", 77), c.expected) << "value \"" << c.value << "\"";
    }
}

TEST(IniFile, LinesThatAreNotKeysAreSkipped) {
    // Three kinds of line are dropped: a key before any section, keys after the broken header
    // "[MAIN", and a line without "=". The line "=5", with an empty key name, is also present.
    const TIniFile ini = TIniFile::Parse(
        "orphan=1\n; comment=2\n[MAIN\nbroken=3\n[MAIN]\nno equals sign\n=5\nmin=1\nmin=9\nip=a=b\n");
    EXPECT_FALSE(ini.HasKey("", "orphan"));
    EXPECT_FALSE(ini.HasKey("MAIN", "broken"));
    EXPECT_FALSE(ini.HasKey("MAIN", "no equals sign"));
    // min appears twice, min=1 then min=9, and the first one wins.
    EXPECT_EQ(ini.ReadInteger("MAIN", "min", -1), 1) << "the first occurrence counts";
    EXPECT_EQ(ini.ReadString("MAIN", "ip", ""), "a=b") << "the value runs to the end of the line";
}

TEST(IniFile, LoadOfMissingFileReadsAsEmptyAndExistingFileIsRead) {
    const auto dir = std::filesystem::temp_directory_path() / "tessor-ini-test";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "bounds.ini").string();
    // The file is removed first so the missing-file read holds even if an earlier run left the
    // file behind.
    std::filesystem::remove(path);
    EXPECT_EQ(TIniFile::Load(path).ReadInteger("MAIN", "min", 3), 3);
    std::ofstream(path, std::ios::binary) << "[MAIN]\r\nmin=2000\r\n";
    EXPECT_EQ(TIniFile::Load(path).ReadInteger("MAIN", "min", 3), 2000);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tessor
