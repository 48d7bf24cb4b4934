/*
 * Checks the text form of a service record. Formatting writes one key=value line per field, and
 * parsing reads that text back. Parsing accepts comments, CR LF endings, blank lines, any key
 * order and unknown keys, but refuses damaged or oversized text. Formatting refuses any record
 * whose text would not parse back, and service names are held to a fixed rule on characters and
 * length.
 */
#include "platform/service_record.h"

#include <gtest/gtest.h>

namespace tessor::platform {
namespace {

// A record with every field set and an absolute program path, so it both formats and parses back.
const TServiceRecord kRecord{"TessorFTP", "TESSOR FTP Daemon", "manual", "/opt/tessorftp/bin/TessorFTPService"};

TEST(ServiceRecord, FormatsAndParsesBack) {
    const auto text = FormatServiceRecord(kRecord);
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("name=TessorFTP\n"), std::string::npos);
    EXPECT_NE(text->find("display_name=TESSOR FTP Daemon\n"), std::string::npos);
    EXPECT_NE(text->find("start_type=manual\n"), std::string::npos);
    EXPECT_NE(text->find("program=/opt/tessorftp/bin/TessorFTPService\n"), std::string::npos);
    const auto back = ParseServiceRecord(*text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Name, kRecord.Name);
    EXPECT_EQ(back->DisplayName, kRecord.DisplayName);
    EXPECT_EQ(back->StartType, kRecord.StartType);
    EXPECT_EQ(back->ProgramPath, kRecord.ProgramPath);
}

TEST(ServiceRecord, ParsingIsTolerantOfLayoutButNotOfDamage) {
    // The value is split at the first '=' only, so the program path keeps its later '='. The
    // comment, the blank line and the unknown extra key are skipped, and the missing display name
    // and start type fall back to the name and manual.
    const auto crlf = ParseServiceRecord("# c\r\n\r\nprogram=/x/y=z\r\nname=A\r\nextra=1\r\n");
    ASSERT_TRUE(crlf);
    EXPECT_EQ(crlf->Name, "A");
    EXPECT_EQ(crlf->ProgramPath, "/x/y=z");
    EXPECT_EQ(crlf->DisplayName, "A");      // defaults to the name
    EXPECT_EQ(crlf->StartType, "manual");

    // Each entry is empty, lacks a required key, has a relative program, a name that is not a
    // valid service name, a line without '=' or a tab in a value, and each must be refused.
    const char* damaged[] = {
        "",
        "name=A\n",                                // no program
        "program=/x\n",                            // no name
        "name=A\nprogram=relative/path\n",
        "name=../A\nprogram=/x\n",
        "name=A\nprogram=/x\nthis line has no equals sign\n",
        "name=A\nprogram=/x\ndisplay_name=a\tb\n",
    };
    for (const char* text : damaged) EXPECT_FALSE(ParseServiceRecord(text)) << text;
    // A comment line still counts toward kMaxRecordSize: the tail alone is kMaxRecordSize plus one
    // bytes, so the text is refused even though every line would parse.
    EXPECT_FALSE(ParseServiceRecord("name=A\nprogram=/x\n#" + std::string(kMaxRecordSize, 'x')));
}

TEST(ServiceRecord, RefusesToStoreWhatWouldNotReadBack) {
    auto bad = kRecord;
    bad.DisplayName = "two\nlines";
    EXPECT_FALSE(FormatServiceRecord(bad));
    bad = kRecord;
    bad.ProgramPath = "bin/TessorFTPService";
    EXPECT_FALSE(FormatServiceRecord(bad));
    bad = kRecord;
    bad.Name = "a/b";
    EXPECT_FALSE(FormatServiceRecord(bad));
}

TEST(ServiceRecord, ServiceNames) {
    // Names of up to 64 characters from letters, digits, '-', '_' and '.' pass. Names of 65
    // characters, a leading dot, a slash, a blank, non-ASCII letters or an embedded NUL fail; the
    // NUL name is built with length 3 so the NUL is kept.
    const std::pair<std::string, bool> names[] = {
        {"TessorFTP", true}, {"a", true}, {"A-b_c.9", true}, {std::string(64, 'n'), true},
        {"", false}, {std::string(65, 'n'), false}, {".hidden", false}, {"..", false},
        {"a/b", false}, {"a b", false}, {"имя", false}, {std::string("a\0b", 3), false},
    };
    for (const auto& [name, valid] : names) EXPECT_EQ(IsValidServiceName(name), valid) << name;
}

}  // namespace
}  // namespace tessor::platform
