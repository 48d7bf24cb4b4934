#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/line_list.h"
#include "common/password_digest.h"
#include "ftp/server.h"
#include "service/home_tree.h"
#include "service/login_hooks.h"
#include "service/loopback_client.h"
#include "service/tessor_ftp.h"

namespace tessor::service {
namespace {

namespace fs = std::filesystem;
using testing::LoopbackClient;

// A module whose program folder is the temporary tree's bin/.
class ServiceModuleTest : public testing::HomeTree {
protected:
    // Each test gets a fresh module and accounts "anna"/"ivan" with folders "a"/"i".
    void SetUp() override {
        HomeTree::SetUp();
        module_ = std::make_unique<TTessorFTP>();
        module_->SetRootFolder(RootFolder);
        WriteAccounts({"anna", "ivan"}, {"a", "i"}, {PasswordDigest("pa"), PasswordDigest("pi")});
    }
    // The module is reset before the tree is removed, so sessions close while their folders still
    // exist.
    void TearDown() override {
        module_.reset();   // ends every session before the tree goes
        HomeTree::TearDown();
    }

    fs::path Etc(const std::string& name) const { return Root / "etc" / name; }
    void WriteAccounts(const TLineList& users, const TLineList& folders, const TLineList& passwords) const {
        SaveLineList(Etc("users.ini").string(), users);
        SaveLineList(Etc("folders.ini").string(), folders);
        SaveLineList(Etc("pas.ini").string(), passwords);
    }
    // bounds.ini gets a [MAIN] section header and CRLF line ends, as the tests write it.
    void WriteBounds(const std::string& body) const { WriteFile(Etc("bounds.ini"), "[MAIN]\r\n" + body); }

    // Activates the engine on 127.0.0.1 at a port the system picks.
    int Activate() {
        // DefaultPort 0 lets the system choose, and the chosen port is read back from BoundPorts.
        module_->FTPS().BindAddress = "127.0.0.1";
        module_->FTPS().DefaultPort = 0;
        module_->FTPS().Activate();
        return module_->FTPS().BoundPorts().at(0);
    }
    // A client that has read the greeting and sent USER (the session's name is set).
    std::unique_ptr<LoopbackClient> Client(int port, const std::string& user) {
        // Reading the greeting first lets each later Command get its own reply. An empty user
        // sends no USER, so that session has no name.
        auto client = std::make_unique<LoopbackClient>(port);
        client->ReadReplyEnd();
        if (!user.empty()) client->Command("USER " + user);
        return client;
    }
    // This checks through the module's current account snapshot with the same function the login
    // tests use.
    bool CanLogIn(const std::string& user, const std::string& password) const {
        return FindAccountFolder(*module_->Accounts(), user, password).has_value();
    }

    std::unique_ptr<TTessorFTP> module_;
};

TEST_F(ServiceModuleTest, EngineSettingsAndRegistrationNames) {
    const ftp::TFTPServer& s = module_->FTPS();
    EXPECT_EQ(module_->Name, "TessorFTP");
    EXPECT_EQ(module_->DisplayName, "TESSOR FTP Daemon");
    EXPECT_EQ(s.Greeting.Code(), 220);
    // The greeting is five lines, with the text in the middle between two empty lines on each
    // side.
    EXPECT_EQ(s.Greeting.Text(), (std::vector<std::string>{"", "", "          TESSOR FTP Server ready.", "", ""}));
    EXPECT_EQ(s.ExceptionReply.Code(), 500);
    EXPECT_EQ(s.ExceptionReply.Text(), std::vector<std::string>{"Unknown Internal Error"});
    EXPECT_EQ(s.MaxConnectionReply.Code(), 300);
    EXPECT_EQ(s.MaxConnectionReply.Text(), std::vector<std::string>{"Too many connections. Try again later."});
    EXPECT_EQ(s.ReplyUnknownCommand.Code(), 500);
    EXPECT_EQ(s.ReplyUnknownSITCommand.Code(), 500);
    EXPECT_EQ(s.ReplyUnknownSITCommand.Text(), std::vector<std::string>{"Invalid SITE command."});
    EXPECT_EQ(s.AnonymousAccounts, (std::vector<std::string>{"anonymous", "ftp", "guest"}));
    EXPECT_FALSE(s.AllowAnonymousLogin);
    EXPECT_FALSE(s.AnonymousPassStrictCheck);
    EXPECT_EQ(s.MLSDFacts, 0);
    EXPECT_TRUE(s.BindAddress.empty());
    EXPECT_TRUE(s.Events.OnUserLogin && s.Events.OnLoginSuccessBanner && s.Events.OnQuitBanner &&
                s.Events.OnPASVReply);
}

TEST_F(ServiceModuleTest, LoadsNetworkSettingsAndAccounts) {
    // All four keys are read, internal prefixes keep their file order, and a successful load
    // writes no log line.
    WriteBounds("min=2000\r\nmax=2100\r\nip=203.0.113.5\r\nport=2121\r\n");
    WriteFile(Etc("internal.ini"), "192.168.\r\n10.\r\n");
    EXPECT_TRUE(module_->LoadConfiguration());
    EXPECT_EQ(module_->FTPS().PASVBoundPortMin(), 2000);
    EXPECT_EQ(module_->FTPS().PASVBoundPortMax(), 2100);
    EXPECT_EQ(module_->PasvReplyAddress, "203.0.113.5");
    EXPECT_EQ(module_->ListenPort, 2121);
    EXPECT_EQ(module_->InternalPrefixes, (TLineList{"192.168.", "10."}));
    EXPECT_EQ(module_->Accounts()->Users, (TLineList{"anna", "ivan"}));
    EXPECT_EQ(module_->Accounts()->Folders, (TLineList{"a", "i"}));
    EXPECT_TRUE(CanLogIn("ivan", "pi"));
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(ServiceModuleTest, NetworkDefaults) {
    // No bounds.ini: internal.ini is not even read, the address stays empty.
    WriteFile(Etc("internal.ini"), "192.168.\r\n");
    EXPECT_TRUE(module_->LoadConfiguration());
    EXPECT_EQ(module_->ListenPort, 21);
    EXPECT_EQ(module_->PasvReplyAddress, "");
    EXPECT_FALSE(module_->InternalPrefixes.has_value());

    // bounds.ini without keys, no internal.ini.
    fs::remove(Etc("internal.ini"));
    WriteBounds("");
    EXPECT_TRUE(module_->LoadConfiguration());
    EXPECT_EQ(module_->FTPS().PASVBoundPortMin(), 0);
    EXPECT_EQ(module_->FTPS().PASVBoundPortMax(), 0);
    EXPECT_EQ(module_->PasvReplyAddress, "127.0.0.1");
    EXPECT_EQ(module_->ListenPort, 21);
    EXPECT_FALSE(module_->InternalPrefixes.has_value());
}

// min above max, min without max, and a negative min each throw TFTPError. A fresh module per body
// keeps state from one throw out of the next case, while min=0 with a max is accepted.
TEST_F(ServiceModuleTest, InconsistentPassiveRangeEscapes) {
    for (const char* body : {"min=2000\r\nmax=1000\r\n", "min=2000\r\n", "min=-5\r\n"}) {
        TTessorFTP fresh;
        fresh.SetRootFolder(RootFolder);
        WriteBounds(body);
        EXPECT_THROW(fresh.LoadConfiguration(), ftp::TFTPError) << body;
    }
    WriteBounds("min=0\r\nmax=1000\r\n");
    EXPECT_TRUE(module_->LoadConfiguration());
    EXPECT_EQ(module_->FTPS().PASVBoundPortMax(), 1000);
}

TEST_F(ServiceModuleTest, PortOutsideTheValidRangeEscapes) {
    // A port of 0, one over 65535, a negative one or a non-number each make the load throw.
    for (const char* port : {"0", "65536", "-1", "abc"}) {
        WriteBounds(std::string("port=") + port + "\r\n");
        EXPECT_THROW(module_->LoadConfiguration(), std::runtime_error) << port;
    }
}

// A missing folders.ini makes the load return false, yet users and passwords still load. The
// single log line starts with "exception:" and two blanks and names the file.
TEST_F(ServiceModuleTest, EachAccountFileLoadsByItself) {
    fs::remove(Etc("folders.ini"));
    EXPECT_FALSE(module_->LoadConfiguration());
    const auto accounts = module_->Accounts();
    EXPECT_EQ(accounts->Users, (TLineList{"anna", "ivan"}));
    EXPECT_TRUE(accounts->Folders.empty());
    EXPECT_EQ(accounts->Passwords.size(), 2u);
    const auto log = LogLines();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].rfind("exception:  ", 0), 0u) << log[0];
    EXPECT_NE(log[0].find("folders.ini"), std::string::npos) << log[0];
}

// Code 135 reloads only the accounts, so even an invalid passive range in the new bounds.ini is
// ignored without a throw. The snapshot held in before keeps the old users after the swap.
TEST_F(ServiceModuleTest, ReloadReplacesAccountsButNotNetworkSettings) {
    WriteBounds("ip=203.0.113.5\r\n");
    ASSERT_TRUE(module_->LoadConfiguration());
    Activate();
    const auto before = module_->Accounts();

    WriteBounds("ip=198.51.100.1\r\nmin=5000\r\nmax=4000\r\n");
    WriteAccounts({"olga"}, {"o"}, {PasswordDigest("po")});
    EXPECT_TRUE(module_->DoCustomControl(135));

    EXPECT_EQ(module_->PasvReplyAddress, "203.0.113.5");
    EXPECT_EQ(module_->FTPS().PASVBoundPortMin(), 0);
    EXPECT_TRUE(CanLogIn("olga", "po"));
    EXPECT_FALSE(CanLogIn("anna", "pa"));
    // A set a login still holds stays whole after the swap.
    EXPECT_EQ(before->Users, (TLineList{"anna", "ivan"}));
    EXPECT_EQ(LogLines(), std::vector<std::string>{"Получено сообщение: обновление конфигурации"});
}

// The reload still returns true and logs the notice plus the error. With no passwords loaded,
// every login fails until a later reload restores pas.ini.
TEST_F(ServiceModuleTest, ReloadWithPasswordsMissingRefusesEveryLoginUntilTheNextReload) {
    Activate();
    fs::remove(Etc("pas.ini"));
    EXPECT_TRUE(module_->DoCustomControl(135));
    EXPECT_FALSE(CanLogIn("anna", "pa"));
    const auto log = LogLines();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "Получено сообщение: обновление конфигурации");
    EXPECT_NE(log[1].find("pas.ini"), std::string::npos) << log[1];

    WriteAccounts({"anna"}, {"a"}, {PasswordDigest("pa")});
    EXPECT_TRUE(module_->DoCustomControl(135));
    EXPECT_TRUE(CanLogIn("anna", "pa"));
}

// Unknown codes return true and log one line each with the code.
TEST_F(ServiceModuleTest, UnknownCodeIsOnlyLogged) {
    for (uint32_t code : {128u, 200u, 255u}) EXPECT_TRUE(module_->DoCustomControl(code));
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"Получено неизвестное сообщение с кодом 128",
                                                    "Получено неизвестное сообщение с кодом 200",
                                                    "Получено неизвестное сообщение с кодом 255"}));
}

// Code 136 writes one "user IP" line per connection with CRLF ends. A session without a name gives
// a line that starts with the blank, and with no connections the file is empty.
TEST_F(ServiceModuleTest, ExportWritesOneLinePerConnection) {
    const int port = Activate();
    EXPECT_TRUE(module_->DoCustomControl(136));
    EXPECT_TRUE(LoadLineList(Etc("message.txt")).empty()) << "no connection: an empty file";
    EXPECT_EQ(ReadFile(Etc("message.txt")), "");

    auto a1 = Client(port, "anna");
    auto a2 = Client(port, "anna");
    auto none = Client(port, "");
    EXPECT_TRUE(module_->DoCustomControl(136));
    EXPECT_EQ(ReadFile(Etc("message.txt")), "anna 127.0.0.1\r\nanna 127.0.0.1\r\n 127.0.0.1\r\n");
    EXPECT_TRUE(LogLines().empty());
}

// Code 137 reads only the first line of message.txt and closes every connection whose user and IP
// both match it. It logs one line per closed connection.
TEST_F(ServiceModuleTest, KickClosesEveryMatchingConnection) {
    const int port = Activate();
    auto a1 = Client(port, "anna");
    auto a2 = Client(port, "anna");
    auto ivan = Client(port, "ivan");

    SaveLineList(Etc("message.txt").string(), {"anna 127.0.0.1", "ivan 127.0.0.1"});
    EXPECT_TRUE(module_->DoCustomControl(137));
    EXPECT_TRUE(a1->ClosedByServer());
    EXPECT_TRUE(a2->ClosedByServer());
    EXPECT_EQ(ivan->Command("NOOP").substr(0, 3), "200") << "only the first line of the file counts";
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"поступила команда kick для: anna 127.0.0.1",
                                                    "поступила команда kick для: anna 127.0.0.1"}));
}

// Matching is exact: another IP, another letter case or an empty file closes nothing and logs
// nothing.
TEST_F(ServiceModuleTest, KickWithoutMatchOrWithEmptyFileClosesNothing) {
    const int port = Activate();
    auto ivan = Client(port, "ivan");
    for (const TLineList& request : {TLineList{"ivan 127.0.0.2"}, TLineList{"Ivan 127.0.0.1"}, TLineList{}}) {
        SaveLineList(Etc("message.txt").string(), request);
        EXPECT_TRUE(module_->DoCustomControl(137));
    }
    EXPECT_EQ(ivan->Command("NOOP").substr(0, 3), "200");
    EXPECT_TRUE(LogLines().empty());
}

// A missing message.txt makes the request throw, and the open connection still answers.
TEST_F(ServiceModuleTest, KickWithoutMessageFileFailsTheRequest) {
    const int port = Activate();
    auto ivan = Client(port, "ivan");
    fs::remove(Etc("message.txt"));
    EXPECT_THROW(module_->DoCustomControl(137), std::runtime_error);
    EXPECT_EQ(ivan->Command("NOOP").substr(0, 3), "200");
    EXPECT_TRUE(LogLines().empty());
}

// ServiceStop sets the flag, deactivates the engine, closes open sessions and logs one line.
TEST_F(ServiceModuleTest, StopClosesSessionsAndLogs) {
    const int port = Activate();
    auto anna = Client(port, "anna");
    bool stopped = false;
    module_->ServiceStop(stopped);
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(module_->FTPS().Active());
    EXPECT_TRUE(anna->ClosedByServer());
    EXPECT_EQ(LogLines(), std::vector<std::string>{"служба остановлена"});
}

}  // namespace
}  // namespace tessor::service
