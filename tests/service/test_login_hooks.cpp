#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/password_digest.h"
#include "ftp/reply.h"
#include "service/home_tree.h"
#include "service/login_hooks.h"
#include "service/loopback_client.h"
#include "service/tessor_ftp.h"

namespace tessor::service {
namespace {

// Passwords are stored as PasswordDigest output, so the tables hold the stored form and the cases
// give plain passwords.
const std::string kAnna = PasswordDigest("secret");
const std::string kOther = PasswordDigest("other");

// accounts holds users, folders and passwords as lists matched by index. An empty optional folder
// means the login is refused.
struct LoginCase {
    const char* name;
    TAccountSnapshot accounts;
    std::string user, password;
    std::optional<std::string> folder;
};

// PrintTo lets gtest name a failing case by its name instead of dumping its bytes.
void PrintTo(const LoginCase& c, std::ostream* os) { *os << c.name; }

class FindAccountFolderTest : public ::testing::TestWithParam<LoginCase> {};

TEST_P(FindAccountFolderTest, WalksEveryAccount) {
    const LoginCase& c = GetParam();
    EXPECT_EQ(FindAccountFolder(c.accounts, c.user, c.password), c.folder);
}

// Logins must match exactly, including case and trailing blanks. The stored line must equal the
// digest form exactly: the upper-case line is accepted and the same line in lower case is not, and
// "NO_PASSWORD" has no special meaning. Duplicate logins are each tried, and if several share the
// password the last one wins. A line missing its folder or password never matches, but complete
// earlier lines still do.
INSTANTIATE_TEST_SUITE_P(
    Table, FindAccountFolderTest,
    ::testing::Values(
        LoginCase{"RightPassword", {{"anna"}, {"annas"}, {kAnna}}, "anna", "secret", "annas"},
        LoginCase{"WrongPassword", {{"anna"}, {"annas"}, {kAnna}}, "anna", "Secret", std::nullopt},
        LoginCase{"NoSuchLogin", {{"anna"}, {"annas"}, {kAnna}}, "ivan", "secret", std::nullopt},
        LoginCase{"LoginCaseDiffers", {{"anna"}, {"annas"}, {kAnna}}, "Anna", "secret", std::nullopt},
        LoginCase{"LoginWithTrailingBlank", {{"anna"}, {"annas"}, {kAnna}}, "anna ", "secret", std::nullopt},
        LoginCase{"NoPasswordMarkerWithEmptyPassword", {{"anna"}, {"a"}, {"NO_PASSWORD"}}, "anna", "", std::nullopt},
        LoginCase{"NoPasswordMarkerAsPassword", {{"anna"}, {"a"}, {"NO_PASSWORD"}}, "anna", "NO_PASSWORD",
                  std::nullopt},
        LoginCase{"LowerCaseDigestLine", {{"anna"}, {"a"}, {"d36cf41f2eed6c3db765fb3f284e2385de1f52e5"}}, "anna",
                  "abc", std::nullopt},
        LoginCase{"UpperCaseDigestLine", {{"anna"}, {"a"}, {"D36CF41F2EED6C3DB765FB3F284E2385DE1F52E5"}}, "anna",
                  "abc", "a"},
        LoginCase{"EmptyPasswordStored", {{"anna"}, {"a"}, {PasswordDigest("")}}, "anna", "", "a"},
        LoginCase{"EmptyFolderLineIsWholeHome", {{"anna"}, {""}, {kAnna}}, "anna", "secret", ""},
        LoginCase{"DuplicateFirstPassword", {{"anna", "anna"}, {"one", "two"}, {kAnna, kOther}}, "anna", "secret",
                  "one"},
        LoginCase{"DuplicateSecondPassword", {{"anna", "anna"}, {"one", "two"}, {kAnna, kOther}}, "anna", "other",
                  "two"},
        LoginCase{"DuplicateSamePasswordLastWins", {{"anna", "x", "anna"}, {"one", "x", "three"}, {kAnna, kAnna, kAnna}},
                  "anna", "secret", "three"},
        LoginCase{"FoldersListTooShort", {{"ivan", "anna"}, {"ivan"}, {kOther, kAnna}}, "anna", "secret",
                  std::nullopt},
        LoginCase{"PasswordsListTooShort", {{"ivan", "anna"}, {"ivan", "anna"}, {kOther}}, "anna", "secret",
                  std::nullopt},
        LoginCase{"ShortListsStillLetEarlierLinesIn", {{"anna", "anna"}, {"one"}, {kAnna, kAnna}}, "anna", "secret",
                  "one"},
        LoginCase{"EmptyAccounts", {}, "anna", "secret", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// There are 16 picture lines of printable ASCII, each at most 74 characters and none empty. The
// welcome with the user's name follows, between two single-blank lines.
TEST(LoginBanner, NineteenLinesWithThePictureAndTheWelcome) {
    const auto lines = LoginBannerLines("anna");
    ASSERT_EQ(lines.size(), 19u);
    int indented = 0;
    for (size_t i = 0; i < 16; ++i) {
        EXPECT_LE(lines[i].size(), 74u) << "picture line " << i + 1;
        EXPECT_FALSE(lines[i].empty()) << "picture line " << i + 1;
        for (char ch : lines[i]) EXPECT_TRUE(ch >= 0x20 && ch < 0x7f) << "picture line " << i + 1;
        indented += lines[i][0] == ' ';
    }
    // More than 8 of the 16 picture lines must start with a blank.
    EXPECT_GT(indented, 8) << "most picture lines begin with blanks";
    EXPECT_EQ(lines[16], " ");
    EXPECT_EQ(lines[17], "        Welcome to TESSOR FTP, anna!");
    EXPECT_EQ(lines[18], " ");
}

TEST(PassiveAddress, InternalPrefixesKeepTheEngineAddress) {
    struct Case {
        std::optional<TLineList> prefixes;
        const char* client;
        bool keeps;
    };
    const Case cases[] = {
        {std::nullopt, "81.2.3.4", true},
        {TLineList{"192.168."}, "192.168.5.9", true},
        {TLineList{"192.168."}, "81.2.3.4", false},
        {TLineList{"10.", "192.168."}, "192.168.0.1", true},
        {TLineList{"10.0.0.1"}, "10.0.0.15", true},
        {TLineList{"10.0.0.15"}, "10.0.0.1", false},
        {TLineList{}, "127.0.0.1", false},
        {TLineList{""}, "81.2.3.4", true},
        {TLineList{"::1"}, "::1", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeepsEngineAddress(c.prefixes, c.client), c.keeps)
            << c.client << " with " << (c.prefixes ? c.prefixes->size() : 0) << " prefixes";
    }
}

// The hooks on a session whose control connection comes from 127.0.0.1.
class LoginHooksTest : public testing::HomeTree {
protected:
    // handle_ holds the connection handle as text for the log lines. The published set has "anna"
    // twice, with folders "one" and "two" and passwords "secret" and "other".
    void SetUp() override {
        HomeTree::SetUp();
        auto [client, server] = testing::LoopbackClient::Pair();
        client_ = std::move(client);
        session_ = std::make_unique<ftp::TFTPServerContext>(module_.FTPS(), std::move(server));
        handle_ = std::to_string(session_->Connection().Handle());
        module_.PublishAccounts({{"anna", "anna"}, {"one", "two"}, {kAnna, kOther}});
    }
    // The user name is set first, as a USER command would. The hook reports its result through the
    // out parameter.
    bool Login(const std::string& user, const std::string& password) {
        session_->SetUserName(user);
        bool authenticated = false;
        module_.FTPS().Events.OnUserLogin(*session_, user, password, authenticated);
        return authenticated;
    }

    TTessorFTP module_;
    ftp::TSocket client_;
    std::unique_ptr<ftp::TFTPServerContext> session_;
    std::string handle_;
};

// "other" matches only the second "anna" line, so HomeDir becomes "two" and CurrentDir is reset to
// "/".
TEST_F(LoginHooksTest, AcceptedLoginSetsFoldersAndLogsTheClient) {
    session_->CurrentDir = "/elsewhere";
    EXPECT_TRUE(Login("anna", "other"));
    EXPECT_EQ(session_->HomeDir, "two");
    EXPECT_EQ(session_->CurrentDir, "/");
    EXPECT_EQ(LogLines(), std::vector<std::string>{"вошел пользователь anna handle:" + handle_ + " IP:127.0.0.1"});
}

// A refused login leaves HomeDir unchanged and logs the name exactly as it was typed.
TEST_F(LoginHooksTest, RefusedLoginChangesNothingAndLogsTheRefusal) {
    session_->HomeDir = "before";
    EXPECT_FALSE(Login("ANNA", "secret"));
    EXPECT_EQ(session_->HomeDir, "before");
    EXPECT_EQ(LogLines(), std::vector<std::string>{"имя пользователя или пароль не опознаны ANNA handle:" + handle_ +
                                                   " IP:127.0.0.1"});
}

// After the second publish the earlier "anna" lines no longer exist for new logins.
TEST_F(LoginHooksTest, LoginSeesTheAccountsPublishedLast) {
    module_.PublishAccounts({{"ivan"}, {"ivans"}, {kAnna}});
    EXPECT_FALSE(Login("anna", "secret"));
    EXPECT_TRUE(Login("ivan", "secret"));
    EXPECT_EQ(session_->HomeDir, "ivans");
}

// Both banner hooks keep the reply code and replace only the text. Only the quit hook writes a log
// line.
TEST_F(LoginHooksTest, BannersReplaceOnlyTheText) {
    session_->SetUserName("anna");
    ftp::TReplyFTP welcome(230, "User logged in, proceed.");
    module_.FTPS().Events.OnLoginSuccessBanner(*session_, welcome);
    EXPECT_EQ(welcome.Code(), 230);
    EXPECT_EQ(welcome.Text(), LoginBannerLines("anna"));

    ftp::TReplyFTP goodbye(221, "Goodbye.");
    module_.FTPS().Events.OnQuitBanner(*session_, goodbye);
    EXPECT_EQ(goodbye.Code(), 221);
    EXPECT_EQ(goodbye.Text(), std::vector<std::string>{"Goodbye, anna!"});
    EXPECT_EQ(LogLines(), std::vector<std::string>{"пользователь anna handle:" + handle_ + " вышел"});
}

TEST_F(LoginHooksTest, PassiveReplyAddress) {
    struct Case {
        std::optional<TLineList> prefixes;
        const char* advertised;
    };
    const Case cases[] = {
        {std::nullopt, "10.9.8.7"},              // no internal.ini: the engine's address stays
        {TLineList{"127."}, "10.9.8.7"},         // an internal client
        {TLineList{"192.168."}, "203.0.113.5"},  // an outside client gets the configured address
        {TLineList{}, "203.0.113.5"},
    };
    module_.PasvReplyAddress = "203.0.113.5";
    for (const Case& c : cases) {
        module_.InternalPrefixes = c.prefixes;
        std::string ip = "10.9.8.7";
        uint16_t port = 50123;
        module_.FTPS().Events.OnPASVReply(*session_, ip, port, ftp::TIPVersion::ipV4);
        EXPECT_EQ(ip, c.advertised);
        EXPECT_EQ(port, 50123);
    }
}

}  // namespace
}  // namespace tessor::service
