// Registering and unregistering services in a database folder of a test's own.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/scm_database.h"
#include "platform/service_manager.h"
#include "temp_dir.h"

namespace tessor::platform {
namespace {

using test::TScopedScmDir;
using test::TTempDir;

// The shared record fills name, display name, start type and program path, in that order.
const TServiceRecord kRecord{"TessorFTP", "TESSOR FTP Daemon", "manual", "/opt/t/bin/TessorFTPService"};

// Returns only the permission bits, because 07777 masks off the file type. A failing stat is
// reported as a test failure and yields 0, since st starts zeroed.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// ScmDirectory uses TESSORFTP_SCM_DIR with trailing slashes trimmed. It falls back to
// /var/lib/tessorftp-scm when the variable is unset or empty. The variable is unset again at the
// end so later tests start from the default.
TEST(Registration, DirectoryFollowsTheEnvironment) {
    ::unsetenv("TESSORFTP_SCM_DIR");
    EXPECT_EQ(ScmDirectory(), "/var/lib/tessorftp-scm");
    {
        TScopedScmDir scm("/tmp/some/where//");
        EXPECT_EQ(ScmDirectory(), "/tmp/some/where");
    }
    ::setenv("TESSORFTP_SCM_DIR", "", 1);
    EXPECT_EQ(ScmDirectory(), "/var/lib/tessorftp-scm");
    ::unsetenv("TESSORFTP_SCM_DIR");
}

// SaveRecord creates the missing parent folders, with the database folder at mode 0700 and the
// record file at 0600. LoadRecord refuses unknown names and names with path parts such as "../".
TEST(Registration, RegisterCreatesAPrivateFolderAndRecord) {
    TTempDir temp;
    const TScmDatabase database(temp / "nested/scm");
    EXPECT_FALSE(database.Exists());
    database.SaveRecord(kRecord);
    EXPECT_TRUE(database.Exists());
    EXPECT_EQ(ModeOf(database.Directory()), 0700u);
    EXPECT_EQ(ModeOf(database.RecordPath("TessorFTP")), 0600u);

    const auto loaded = database.LoadRecord("TessorFTP");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->DisplayName, "TESSOR FTP Daemon");
    EXPECT_EQ(loaded->StartType, "manual");
    EXPECT_EQ(loaded->ProgramPath, kRecord.ProgramPath);
    EXPECT_FALSE(database.LoadRecord("Other"));
    EXPECT_FALSE(database.LoadRecord("../scm/TessorFTP"));

    // A second registration is refused and leaves the first one alone.
    auto other = kRecord;
    other.ProgramPath = "/elsewhere/TessorFTPService";
    // Saving the same name again throws, and the first record is kept; RemoveRecord likewise
    // throws once the record is gone.
    EXPECT_THROW(database.SaveRecord(other), std::runtime_error);
    EXPECT_EQ(database.LoadRecord("TessorFTP")->ProgramPath, kRecord.ProgramPath);

    database.RemoveRecord("TessorFTP");
    EXPECT_FALSE(database.LoadRecord("TessorFTP"));
    EXPECT_THROW(database.RemoveRecord("TessorFTP"), std::runtime_error);
}

// A record loads only when the name stored inside it matches the name asked for. Renaming the file
// of "Other" therefore does not make it load as "TessorFTP".
TEST(Registration, RecordWithAnotherNameInsideIsNotTrusted) {
    TTempDir temp;
    const TScmDatabase database(temp.Path());
    auto record = kRecord;
    record.Name = "Other";
    database.SaveRecord(record);
    std::filesystem::rename(database.RecordPath("Other"), database.RecordPath("TessorFTP"));
    EXPECT_FALSE(database.LoadRecord("TessorFTP"));
}

// TServiceManager::Open creates the database folder that the environment names. Register and
// Unregister report failure through false and LastError. A registered service that was never
// started reads as Stopped and refuses Control, Stop and Continue.
TEST(Registration, ManagerOpensRegistersAndOpensServices) {
    TTempDir temp;
    TScopedScmDir scm(temp / "scm");
    auto manager = TServiceManager::Open();
    ASSERT_TRUE(manager);
    EXPECT_TRUE(TScmDatabase(temp / "scm").Exists());
    EXPECT_EQ(manager->OpenService("TessorFTP"), nullptr);

    ASSERT_TRUE(manager->Register(kRecord)) << manager->LastError();
    EXPECT_FALSE(manager->Register(kRecord));
    EXPECT_NE(manager->LastError().find("registered already"), std::string::npos);

    auto service = manager->OpenService("TessorFTP");
    ASSERT_TRUE(service);
    EXPECT_EQ(service->Record().ProgramPath, kRecord.ProgramPath);
    // The state is seeded with Running so the check proves QueryStatus really wrote Stopped.
    TServiceState state = TServiceState::Running;
    ASSERT_TRUE(service->QueryStatus(state));
    EXPECT_EQ(state, TServiceState::Stopped);
    EXPECT_FALSE(service->Control(135));
    EXPECT_EQ(service->LastError(), "the service is not running");
    EXPECT_FALSE(service->Stop());
    EXPECT_FALSE(service->Continue());

    ASSERT_TRUE(manager->Unregister("TessorFTP"));
    EXPECT_EQ(manager->OpenService("TessorFTP"), nullptr);
    EXPECT_FALSE(manager->Unregister("TessorFTP"));
}

// Open returns null when the configured path is an ordinary file.
TEST(Registration, ManagerCannotOpenAnUnusableFolder) {
    TTempDir temp;
    test::TScopedScmDir scm(temp / "file");
    { std::ofstream(temp / "file") << "not a folder"; }
    EXPECT_EQ(TServiceManager::Open(), nullptr);
}

}  // namespace
}  // namespace tessor::platform
